/*
 * Grows a stalactite by tweening the vertical scale of its anchor and moving the effects along
 * with the tip. Awake flattens the anchor and puts the drips at the tip; GrowStalactite starts the
 * tween, whose updates call FollowAnchor. StartDrip is separate, so the drips may begin before,
 * during or after the growth.
 */
#include "app/vr/cave_vr_stalactite.h"

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/tween/tweens.h"

namespace lp {

void CaveVRStalactite::Awake() {
    if (GameObject* anchor = scaleAnchor.get()) anchor->transform()->localScale.y = 0.f;
    const Transform* tip = particleSystemAnchor.get();
    // Placed after the anchor is flattened, so a tip attached to the anchor is read at its start
    // position and not at full length.
    if (ParticleSystem* drips = dripParticleSystem.get(); drips && tip) drips->transform()->SetPosition(tip->position());
}

void CaveVRStalactite::StartDrip() {
    if (ParticleSystem* drips = dripParticleSystem.get()) drips->Play(true);
}

void CaveVRStalactite::GrowStalactite() {
    GameObject* anchor = scaleAnchor.get();
    if (!anchor) return;
    const float seconds = Runtime::Current().random().Range(4.f, 6.f);
    // The tween may outlast this component, so its callbacks hold a Ref and test it.
    const Ref<CaveVRStalactite> self(this);
    Tweens::Get()
        .ScaleY(anchor, 1.f, seconds)
        .SetEase(Ease::InOutSine)
        .SetOnUpdate([self](float) {
            if (self) self->FollowAnchor();
        })
        .SetOnComplete([self] {
            if (!self) return;
            // A last follow puts the effects at the full-length tip before the sparkle is hidden;
            // the drips stay there.
            self->FollowAnchor();
            if (Transform* twinkle = self->twinkleEffect.get()) twinkle->gameObject()->SetActive(false);
        });
}

void CaveVRStalactite::FollowAnchor() {
    const Transform* tip = particleSystemAnchor.get();
    // Without a tip the effects stay where they are while the stalactite still grows.
    if (!tip) return;
    const Vector3 at = tip->position();
    if (Transform* twinkle = twinkleEffect.get()) twinkle->SetPosition(at);
    if (ParticleSystem* drips = dripParticleSystem.get()) drips->transform()->SetPosition(at);
}

namespace {
[[maybe_unused]] const auto registration = Register<CaveVRStalactite>("CaveVRStalactite")
    .About("A stalactite of the cave that grows from nothing when the cave tells it to, and drips")
    .Field("scaleAnchor", &CaveVRStalactite::scaleAnchor)
        .About("the pivot whose vertical scale grows the stalactite from 0 to 1")
    .Field("dripParticleSystem", &CaveVRStalactite::dripParticleSystem)
        .About("the stalactite's drips, kept at its tip")
    .Field("twinkleEffect", &CaveVRStalactite::twinkleEffect)
        .About("a sparkle kept at the tip while it grows, hidden once it is grown")
    .Field("particleSystemAnchor", &CaveVRStalactite::particleSystemAnchor)
        .About("the stalactite's tip, where the drips and the sparkle go")
    .Op("StartDrip", &CaveVRStalactite::StartDrip)
    .Op("GrowStalactite", &CaveVRStalactite::GrowStalactite);
}  // namespace

}  // namespace lp

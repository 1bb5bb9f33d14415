/*
 * Moves a shared carrier object to a tracked page and back to the origin, and plays a growing
 * effect that leads into a screen fade. Connecting places and activates the carrier; disconnecting
 * parks both effects before the carrier goes off. The transition is a chain of callbacks, and the
 * caller's completion travels through it to the fade.
 */
#include "app/ar/experiences/particle_manager.h"

#include "app/shell/screen_fade.h"
#include "platform/engine/registry.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/transform.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {
void Park(ParticleSystem* effect) {
    // An effect left unassigned is allowed and skipped.
    if (!effect) return;
    effect->Stop(true);
    effect->Clear(true);
    effect->gameObject()->SetActive(false);
}
}  // namespace

ParticleManager* ParticleManager::Instance() { return SingleInstance<ParticleManager>::Get(); }

void ParticleManager::Awake() {
    // Pairs with the Release in OnDestroy; Instance reads the same slot.
    SingleInstance<ParticleManager>::Claim(this);
}

void ParticleManager::OnDestroy() {
    SingleInstance<ParticleManager>::Release(this);
}

void ParticleManager::ConnectToExperience(Transform* target) {
    // Without a target the carrier is still activated, but stays where it was.
    if (target) transform()->SetPosition(target->position());
    gameObject()->SetActive(true);
}

void ParticleManager::DisconnectFromExperience() {
    Park(teleport.get());
    Park(transition.get());
    gameObject()->SetActive(false);
    transform()->SetPosition(Vector3::zero);
}

namespace {
void FadeOutThen(const Action& completion) {
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeOut(completion);
}
}  // namespace

void ParticleManager::TransitionEffect(Action completion) {
    ParticleSystem* effect = transition.get();
    if (!effect) {  // nothing to show, but the hand-off must still happen
        FadeOutThen(completion);
        return;
    }
    GameObject* carrier = effect->gameObject();
    // Park leaves the effect's object inactive, so it must be switched on before its growth can be
    // seen.
    carrier->SetActive(true);
    // Two stages: from 0 to 0.2 in 1.4 seconds, then on to 20 in 3 seconds, so the fade starts
    // about 4.4 seconds after the call.
    Tweens::Get().Scale(carrier, Vector3::zero, Vector3::one * 0.2f, 1.4f).SetOnComplete([carrier, completion] {
        Tweens::Get().Scale(carrier, Vector3::one * 20.f, 3.f).SetOnComplete([completion] { FadeOutThen(completion); });
    });
}

namespace {
[[maybe_unused]] const auto registration = Register<ParticleManager>("ParticleManager")
    .About("Carries the page's particle effects to the page found; one an AR scene")
    .Field("teleport", &ParticleManager::teleport)
        .About("the effect that plays around a found page")
    .Field("transition", &ParticleManager::transition)
        .About("the effect played before a hand-off to a headset scene")
    .Op("ConnectToExperience", &ParticleManager::ConnectToExperience)
    .Op("DisconnectFromExperience", &ParticleManager::DisconnectFromExperience);
}  // namespace

}  // namespace lp

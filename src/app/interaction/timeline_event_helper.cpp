/*
 * Gives a timeline simple calls to run an object's particle effect and to scale the object in and
 * out. The particle calls share one cached lookup through Effect and do nothing when the object
 * has no effect. The scale calls share initialScale, which the first ScaleObjectIn records.
 */
#include "app/interaction/timeline_event_helper.h"

#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/tween/tweens.h"

namespace lp {

ParticleSystem* TimelineEventHelper::Effect() {
    // The flag is separate from the result so that a failed lookup is remembered too. An effect
    // added to the object after the first call is therefore not found.
    if (!lookedUp_) {
        lookedUp_ = true;
        particles = GetComponent<ParticleSystem>();
    }
    return particles.get();
}

void TimelineEventHelper::StartParticleSystem() {
    if (ParticleSystem* effect = Effect()) effect->Play(true);
}

void TimelineEventHelper::StopParticleSystem() {
    if (ParticleSystem* effect = Effect()) effect->Stop(true);
}

void TimelineEventHelper::ResetAndPlayParticleSystem() {
    if (ParticleSystem* effect = Effect()) {
        // Rewound before playing, so the effect starts over instead of carrying on from where it
        // was.
        effect->SetTime(0.f);
        effect->Play(true);
    }
}

void TimelineEventHelper::ScaleObjectIn(float time) {
    // Recorded once only: after ScaleObjectOut the current scale is zero, and reading it again
    // would make zero the target. The object must therefore have its full scale at the first call.
    if (!initialized) {
        initialized = true;
        initialScale = transform()->localScale;
    }
    transform()->localScale = Vector3::zero;
    // OutBack passes the target slightly before settling on it.
    Tweens::Get().Scale(gameObject(), initialScale, time).SetEase(Ease::OutBack);
}

void TimelineEventHelper::ScaleObjectOut(float time) {
    // Shrinks from whatever scale the object has now; InBack swells it a little first.
    Tweens::Get().Scale(gameObject(), Vector3::zero, time).SetEase(Ease::InBack);
}

namespace {
[[maybe_unused]] const auto registration = Register<TimelineEventHelper>("TimelineEventHelper")
    .About("Particle and scale calls for a timeline's events on one object")
    .State("initialScale", &TimelineEventHelper::initialScale)
    .State("initialized", &TimelineEventHelper::initialized)
    .Op("StartParticleSystem", &TimelineEventHelper::StartParticleSystem)
        .About("plays the object's particle effect and its children")
    .Op("StopParticleSystem", &TimelineEventHelper::StopParticleSystem)
        .About("stops the effect emitting; live particles finish their lives")
    .Op("ResetAndPlayParticleSystem", &TimelineEventHelper::ResetAndPlayParticleSystem)
        .About("restarts the effect from its beginning")
    .Op("ScaleObjectIn", &TimelineEventHelper::ScaleObjectIn)
        .About("grows the object from nothing to its first scale over the given seconds")
    .Op("ScaleObjectOut", &TimelineEventHelper::ScaleObjectOut)
        .About("shrinks the object to nothing over the given seconds (it stays active)")
    .Op("FadeOut", &TimelineEventHelper::FadeOut)
        .About("does nothing");
}  // namespace

}  // namespace lp

#pragma once
// TimelineEventHelper: what a timeline's events ask of one object: its particle effect played,
// stopped or restarted, and the object scaled in (to the scale it had at the first scale-in)
// or out.
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/particle_system.h"

namespace lp {

class TimelineEventHelper : public Component {
public:
    Vector3 initialScale;
    Ref<ParticleSystem> particles;
    bool initialized = false;

    void StartParticleSystem();
    void StopParticleSystem();
    void ResetAndPlayParticleSystem();
    void ScaleObjectIn(float time);
    void ScaleObjectOut(float time);
    void FadeOut() {}

private:
    // Looked up on the first call that needs it, then kept.
    ParticleSystem* Effect();
    bool lookedUp_ = false;
};

}  // namespace lp

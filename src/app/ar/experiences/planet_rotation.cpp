/*
 * Turns the component's object from a routine on the shared scheduler. OnEnable raises a flag and
 * starts the routine, which ends itself at the first step that finds the flag down or the
 * component gone.
 */
#include "app/ar/experiences/planet_rotation.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {

namespace {

// Held by reference: the scheduler's routine outlives a destroyed component by a step.
Routine Spin(Ref<PlanetRotation> self) {
    // The reference is tested first, since the flag lives in the component.
    while (self && self->rotating) {
        // At 10 and a frame of 0.02 seconds this adds 0.2 degrees, a full turn in 36 seconds.
        self->transform()->Rotate({0.f, self->DegreesPerFrame * Runtime::Current().time().deltaTime, 0.f});
        co_await NextFrame();
    }
}

}  // namespace

void PlanetRotation::OnEnable() {
    rotating = true;
    spin_ = RoutineScheduler::Get().Run(Spin(Ref<PlanetRotation>(this)));
}

namespace {
[[maybe_unused]] const auto registration = Register<PlanetRotation>("PlanetRotation")
    .About("Spins its object about its up axis while enabled")
    .Field("DegreesPerFrame", &PlanetRotation::DegreesPerFrame)
        .About("degrees per second of the spin")
    .State("rotating", &PlanetRotation::rotating);
}  // namespace

}  // namespace lp

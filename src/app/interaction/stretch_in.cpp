/*
 * Flattens and lowers an object in Start, then lets ScaleIn launch a routine that adds height back
 * frame by frame. Start must have run before ScaleIn, because the growth is measured by the
 * scalingFactor it stores.
 */
#include "app/interaction/stretch_in.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {

namespace {

// The test comes before the step, so the last step may carry it past by one frame's share.
Routine Grow(Ref<StretchIn> self) {
    float elapsed = 0.f;
    // The reference is tested again after each wait, since the object may be gone by then. A
    // timeToScaleIn of 0 skips the loop, so there is no division by zero and the object stays
    // flat.
    while (self && elapsed < self->timeToScaleIn) {
        const float dt = Runtime::Current().time().deltaTime;
        elapsed += dt;
        // This frame's share of the full height: scale 2 over 1 second at 0.1 seconds a frame adds
        // 0.2.
        const float step = self->scalingFactor * dt / self->timeToScaleIn;
        Transform* t = self->transform();
        t->localScale.y += step;
        t->localPosition.y += step;
        co_await NextFrame();
    }
}

}  // namespace

void StretchIn::Start() {
    Transform* t = transform();
    // Has to be read before y is zeroed, or every growth step would be 0.
    scalingFactor = t->localScale.y;
    t->localScale.y = 0.f;
    t->localPosition.y -= 0.5f * scalingFactor;
}

void StretchIn::ScaleIn() { RoutineScheduler::Get().Run(Grow(Ref<StretchIn>(this))); }

namespace {
[[maybe_unused]] const auto registration = Register<StretchIn>("StretchIn")
    .About("An object that starts flat and stretches up out of the page when ScaleIn is called")
    .Field("timeToScaleIn", &StretchIn::timeToScaleIn)
        .About("seconds the growth takes")
    .State("scalingFactor", &StretchIn::scalingFactor)
    .Op("ScaleIn", &StretchIn::ScaleIn)
        .About("grows it back to its full height");
}  // namespace

}  // namespace lp

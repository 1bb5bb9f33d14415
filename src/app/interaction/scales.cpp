/*
 * Grows the object evenly each frame and puts it back to its starting scale once x reaches a
 * limit. The limit is worked out once in Start, so later changes to scaleMax_ do not move it.
 */
#include "app/interaction/scales.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

void Scales::Start() {
    prevScale = transform()->localScale;
    MaxScaleX = prevScale.x + scaleMax_;
}

void Scales::Update() {
    Transform* t = transform();
    // Only x is tested. Starting at 1 with the defaults, the limit is 4, reached after about 1.5
    // seconds.
    if (t->localScale.x < MaxScaleX)
        t->localScale += Vector3::one * (speed_ * Runtime::Current().time().deltaTime);
    else
        t->localScale = prevScale;
}

namespace {
[[maybe_unused]] const auto registration = Register<Scales>("Scales")
    .About("A growing pulse: grows in every axis until scaleMax_ wider, snaps back, repeats")
    .Field("speed_", &Scales::speed_)
        .About("scale added per second in every axis")
    .Field("scaleMax_", &Scales::scaleMax_)
        .About("how much wider than at the start it grows before snapping back")
    .State("prevScale", &Scales::prevScale)
    .State("MaxScaleX", &Scales::MaxScaleX);
}  // namespace

}  // namespace lp

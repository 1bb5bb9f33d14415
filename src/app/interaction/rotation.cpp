/*
 * Adds a small turn to the object's rotation each frame, scaled by the frame time.
 */
#include "app/interaction/rotation.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

// The direction is not normalized, so its length scales the speed: (0, 2, 0) at speed 2 turns 4
// degrees a second.
void Rotation::Update() { transform()->Rotate(direction * (speed * Runtime::Current().time().deltaTime)); }

namespace {
[[maybe_unused]] const auto registration = Register<Rotation>("Rotation")
    .About("Spins its object steadily")
    .Field("speed", &Rotation::speed)
        .About("degrees a second")
    .Field("direction", &Rotation::direction)
        .About("the axis it spins about, in the object's own space");
}  // namespace

}  // namespace lp

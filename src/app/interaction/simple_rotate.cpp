/*
 * Turns the object by a fixed rate per axis, scaled by the frame time. The second argument to
 * Rotate selects the world's axes; otherwise the object's own are used.
 */
#include "app/interaction/simple_rotate.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

void SimpleRotate::Update() {
    transform()->Rotate(rotateValue * Runtime::Current().time().deltaTime, space == Space::World);
}

namespace {
[[maybe_unused]] const auto registration = Register<SimpleRotate>("SimpleRotate")
    .Field("rotateValue", &SimpleRotate::rotateValue)
    .Field("space", &SimpleRotate::space);
}  // namespace

}  // namespace lp

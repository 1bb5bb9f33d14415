/*
 * Keeps its own Euler angles, read once in Start, and writes them back each frame with a larger
 * yaw. Reading them back from the transform instead could change pitch and roll through
 * conversion.
 */
#include "app/interaction/rotate.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

void Rotate::Start() { angle_ = transform()->eulerAngles(); }

void Rotate::Update() {
    angle_.y += kDegreesPerSecond * Runtime::Current().time().deltaTime;
    transform()->SetEulerAngles(angle_);
}

namespace {
[[maybe_unused]] const auto registration = Register<Rotate>("Rotate")
    .StateProperty("angle", [](const Rotate& r) { return r.angle(); });
}  // namespace

}  // namespace lp

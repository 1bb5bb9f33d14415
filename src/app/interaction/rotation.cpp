#include "app/interaction/rotation.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

void Rotation::Update() { transform()->Rotate(direction * (speed * Runtime::Current().time().deltaTime)); }

namespace {
[[maybe_unused]] const auto registration = Register<Rotation>("Rotation")
    .Field("speed", &Rotation::speed)
    .Field("direction", &Rotation::direction);
}  // namespace

}  // namespace lp

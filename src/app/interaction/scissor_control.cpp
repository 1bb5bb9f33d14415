/*
 * Starts an endless back-and-forth tween when enabled and removes it when disabled.
 */
#include "app/interaction/scissor_control.h"

#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/tween/tweens.h"

namespace lp {

void scissorControl::OnEnable() {
    Tweens::Get().RotateLocal(gameObject(), {0.f, 0.f, -25.f}, 1.f).SetLoopPingPong();
}

void scissorControl::OnDisable() {
    // The loop has no end of its own, so without this cancel it would go on turning the object
    // away from the upright rotation set next.
    Tweens::Get().Cancel(gameObject());
    transform()->SetRotation(Quaternion::identity);
}

namespace {
[[maybe_unused]] const auto registration = Register<scissorControl>("scissorControl")
    .About("Rocks its object to 25 degrees about z and back, without end, while enabled");
}  // namespace

}  // namespace lp

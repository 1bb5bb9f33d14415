/*
 * Captures the object's world position in Start and writes it back on request. Until Start has run
 * the stored value is zero, so a reset would move the object to the world origin.
 */
#include "app/interaction/reset_position.h"

#include "platform/engine/registry.h"
#include "platform/engine/transform.h"

namespace lp {

void ResetPosition::Start() { postion_ = transform()->position(); }

void ResetPosition::ResetTransformPosition() { transform()->SetPosition(postion_); }

namespace {
[[maybe_unused]] const auto registration = Register<ResetPosition>("ResetPosition")
    .StateProperty("postion", [](const ResetPosition& r) { return r.postion(); })
    .Op("ResetTransformPosition", &ResetPosition::ResetTransformPosition);
}  // namespace

}  // namespace lp

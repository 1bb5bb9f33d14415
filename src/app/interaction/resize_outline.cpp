/*
 * Registers an empty component by name, so that authored objects can carry it as a marker.
 */
#include "app/interaction/resize_outline.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<ResizeOutline>("ResizeOutline")
    .About("A marker on outline objects; it does nothing itself");
}  // namespace

}  // namespace lp

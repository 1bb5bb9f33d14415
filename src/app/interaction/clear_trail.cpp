/*
 * Registers ClearTrail with its trail reference and its Clear call for use from content; with no
 * trail set, Clear does nothing.
 */
#include "app/interaction/clear_trail.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<ClearTrail>("ClearTrail")
    .About("Erases a trail when Clear is called")
    .Field("trail", &ClearTrail::trail)
        .About("the TrailRenderer to erase")
    .Op("Clear", &ClearTrail::Clear)
        .About("erases every point of the trail");
}  // namespace

}  // namespace lp

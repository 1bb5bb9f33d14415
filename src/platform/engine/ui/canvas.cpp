#include "platform/engine/ui/canvas.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<Canvas>("Canvas")
    .Field("renderMode", &Canvas::renderMode)
    .Field("worldCamera", &Canvas::worldCamera)
    .Field("sortingOrder", &Canvas::sortingOrder)
    .Field("planeDistance", &Canvas::planeDistance);
}  // namespace

}  // namespace lp

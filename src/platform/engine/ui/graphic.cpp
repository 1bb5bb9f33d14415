#include "platform/engine/ui/graphic.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<Graphic>("Graphic")
    .Field("color", &Graphic::color)
    .Field("raycastTarget", &Graphic::raycastTarget);
}  // namespace

}  // namespace lp

/*
 * Registers the colour and hit flag that Image, RawImage and Text share; their own registrations
 * refer to this type through Base<Graphic>().
 */
#include "platform/engine/ui/graphic.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<Graphic>("Graphic")
    .About("What drawn UI elements share")
    .Field("color", &Graphic::color)
        .About("tints the element; its alpha fades it")
    .Field("raycastTarget", &Graphic::raycastTarget)
        .About("taps and clicks on the UI stop at it");
}  // namespace

}  // namespace lp

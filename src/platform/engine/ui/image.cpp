/*
 * Clamps an image's fill amount and registers its authored fields. The amount is private and
 * registered as a property with a getter and setter, so a value written through it gets the same
 * clamp as one set from code. The other fields are registered as plain members.
 */
#include "platform/engine/ui/image.h"

#include "platform/engine/registry.h"

namespace lp {

// NaN fails the >= test and so becomes 0. For other values, 1.7 gives 1 and -0.2 gives 0.
void Image::SetFillAmount(float amount) { fillAmount_ = amount >= 0.f ? Mathf::Min(amount, 1.f) : 0.f; }

namespace {
[[maybe_unused]] const auto registration = Register<Image>("Image")
    .About("A picture (or a plain colour) filling its UI box")
    .Base<Graphic>()
    .Field("sprite", &Image::sprite)
        .About("the picture; none draws a plain box of its colour")
    .Field("imageType", &Image::type).About("Simple shows the whole picture; Filled only fillAmount of it")  // "type" names the component in scene files
    .Field("preserveAspect", &Image::preserveAspect)
        .About("keep the picture's own proportions inside the box")
    .Field("fillMethod", &Image::fillMethod)
        .About("how a Filled image grows: Horizontal, Vertical or Radial360 (a sweep around the centre)")
    .Field("fillOrigin", &Image::fillOrigin)
        .About("the edge a Filled image grows from")
    .Field("fillClockwise", &Image::fillClockwise)
        .About("a Radial360 fill sweeps clockwise")
    .Property("fillAmount", [](const Image& i) { return i.fillAmount(); }, [](Image& i, float v) { i.SetFillAmount(v); })
        .About("how much of a Filled image shows, 0 to 1")
    .Op("SetFillAmount", &Image::SetFillAmount);
}  // namespace

}  // namespace lp

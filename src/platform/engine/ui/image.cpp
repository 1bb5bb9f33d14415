#include "platform/engine/ui/image.h"

#include "platform/engine/registry.h"

namespace lp {

void Image::SetFillAmount(float amount) { fillAmount_ = amount >= 0.f ? Mathf::Min(amount, 1.f) : 0.f; }

namespace {
[[maybe_unused]] const auto registration = Register<Image>("Image")
    .Base<Graphic>()
    .Field("sprite", &Image::sprite)
    .Field("imageType", &Image::type)  // "type" names the component in scene files
    .Field("preserveAspect", &Image::preserveAspect)
    .Field("fillMethod", &Image::fillMethod)
    .Field("fillOrigin", &Image::fillOrigin)
    .Field("fillClockwise", &Image::fillClockwise)
    .Property("fillAmount", [](const Image& i) { return i.fillAmount(); }, [](Image& i, float v) { i.SetFillAmount(v); })
    .Op("SetFillAmount", &Image::SetFillAmount);
}  // namespace

}  // namespace lp

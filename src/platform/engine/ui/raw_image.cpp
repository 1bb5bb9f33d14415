#include "platform/engine/ui/raw_image.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<RawImage>("RawImage")
    .Base<Graphic>()
    .Field("texture", &RawImage::texture)
    .Field("uvRect", &RawImage::uvRect);
}  // namespace

}  // namespace lp

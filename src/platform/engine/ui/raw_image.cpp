/*
 * Registers RawImage with its texture and uvRect on top of the Graphic base; the default uvRect of
 * 0, 0, 1, 1 selects the whole texture.
 */
#include "platform/engine/ui/raw_image.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<RawImage>("RawImage")
    .About("A texture in a UI box: a camera's feed, a photo, a render texture or a video frame")
    .Base<Graphic>()
    .Field("texture", &RawImage::texture)
        .About("the texture shown (code sets it for feeds and photos)")
    .Field("uvRect", &RawImage::uvRect)
        .About("the part of the texture shown: x, y, width, height in 0..1 texture units");
}  // namespace

}  // namespace lp

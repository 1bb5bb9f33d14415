#include "platform/engine/render/sprite_renderer.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<SpriteRenderer>("SpriteRenderer")
    .About("Draws a picture flat in its object's x-y plane, 100 pixels to a scene unit")
    .Base<Renderer>()
    .Field("sprite", &SpriteRenderer::sprite)
        .About("the picture")
    .Field("color", &SpriteRenderer::color)
        .About("multiplies the picture; its alpha fades it (0: invisible)")
    .Field("flipX", &SpriteRenderer::flipX)
        .About("mirror the picture left to right")
    .Field("flipY", &SpriteRenderer::flipY)
        .About("mirror the picture top to bottom");
}  // namespace

}  // namespace lp

#include "platform/engine/render/sprite_renderer.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<SpriteRenderer>("SpriteRenderer")
    .Base<Renderer>()
    .Field("sprite", &SpriteRenderer::sprite)
    .Field("color", &SpriteRenderer::color)
    .Field("flipX", &SpriteRenderer::flipX)
    .Field("flipY", &SpriteRenderer::flipY);
}  // namespace

}  // namespace lp

#pragma once
// SpriteRenderer: draws a sprite, tinted by color (its alpha fades it), in the object's xy plane.
#include <memory>

#include "platform/engine/math/color.h"
#include "platform/engine/render/renderer.h"
#include "platform/engine/render/sprite.h"

namespace lp {

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white;
    bool flipX = false;
    bool flipY = false;
};

}  // namespace lp

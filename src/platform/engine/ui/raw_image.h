#pragma once
// RawImage: a texture in a UI box (a render texture, a video frame, a camera feed), showing
// the part of it that uvRect (x, y, width, height in 0..1 texture units) selects.
#include <memory>

#include "platform/engine/math/vector4.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/ui/graphic.h"

namespace lp {

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Vector4 uvRect{0.f, 0.f, 1.f, 1.f};
};

}  // namespace lp

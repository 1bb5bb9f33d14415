#pragma once
// Sprite: a rectangle of a texture drawn flat, with a pivot. From content, a sprite is a whole
// image file (its texture is shared with every other use of that file).
#include <memory>
#include <string>

#include "platform/engine/math/vector.h"
#include "platform/engine/render/texture.h"

namespace lp {

class Sprite : public Asset {
public:
    static constexpr const char* kFileKind = "picture (PNG or JPEG)";  // for `lumipage types`
    std::shared_ptr<Texture> texture;
    Vector4 rect;               // x, y (from the bottom left), width, height in texture pixels
    Vector2 pivot{0.5f, 0.5f};  // within rect, 0..1
    float pixelsPerUnit = 100.f;

    // Size in scene units.
    Vector2 size() const { return pixelsPerUnit > 0.f ? Vector2{rect.z, rect.w} / pixelsPerUnit : Vector2{}; }

    // The whole texture when rect is left out.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const Vector4& rect,
                                          const Vector2& pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.f);
    static std::shared_ptr<Sprite> LoadAsset(AssetDatabase& db, const std::string& path);
};

}  // namespace lp

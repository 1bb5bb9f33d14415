#include "platform/engine/render/sprite.h"

#include "platform/engine/asset_database.h"

namespace lp {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    const Vector4 whole{0.f, 0.f, texture ? static_cast<float>(texture->width()) : 0.f,
                        texture ? static_cast<float>(texture->height()) : 0.f};
    return Create(std::move(texture), whole);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, const Vector4& rect, const Vector2& pivot,
                                       float pixelsPerUnit) {
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::move(texture);
    sprite->rect = rect;
    sprite->pivot = pivot;
    sprite->pixelsPerUnit = pixelsPerUnit;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::LoadAsset(AssetDatabase& db, const std::string& path) {
    return Create(db.Load<Texture>(path));
}

}  // namespace lp

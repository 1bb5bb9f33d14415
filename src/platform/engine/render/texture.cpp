#include "platform/engine/render/texture.h"

#include <algorithm>

#include "platform/engine/asset_database.h"
#include "platform/engine/render/image_size.h"
#include "platform/engine/render/render_texture.h"

namespace lp {

void Texture::SetSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

void Texture::Resize(int width, int height) {
    SetSize(width, height);
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32{});
    ++revision_;
}

std::shared_ptr<Texture> Texture::LoadAsset(AssetDatabase& db, const std::string& path) {
    if (path.ends_with(".json")) return db.Load<RenderTexture>(path);
    const std::string bytes = db.ReadText(path);
    const auto size = ReadImageSize(bytes);
    if (!size) throw AssetError("\"" + path + "\" is not a PNG or JPEG image");
    auto texture = std::make_shared<Texture>();
    texture->SetSize(size->width, size->height);
    texture->fromFile_ = true;
    return texture;
}

}  // namespace lp

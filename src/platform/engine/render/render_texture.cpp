#include "platform/engine/codec.h"
#include "platform/engine/render/render_texture.h"

#include "platform/engine/render/asset_json.h"

namespace lp {

std::shared_ptr<RenderTexture> RenderTexture::LoadAsset(AssetDatabase& db, const std::string& path) {
    int width = 0, height = 0;
    ReadJsonAsset(db, path, [&](const std::string& key, const Json& value, ReadContext& ctx) {
        int* target = key == "width" ? &width : key == "height" ? &height : nullptr;
        if (!target) return false;
        Codec<int>::Read(*target, value, ctx);
        if (*target < 1 || *target > kMaxSize)
            ctx.Fail("expected a size from 1 to " + std::to_string(kMaxSize) + ", got " + std::to_string(*target));
        return true;
    });
    if (width == 0 || height == 0) throw AssetError(path + ": a render texture needs a width and a height");
    return std::make_shared<RenderTexture>(width, height);
}

}  // namespace lp

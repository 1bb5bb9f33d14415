#pragma once
// RenderTexture: an off-screen picture a camera renders into and a surface can show. Content
// describes one as JSON: { "width": 512, "height": 512 }.
#include <memory>
#include <string>

#include "platform/engine/render/texture.h"

namespace lp {

class RenderTexture : public Texture {
public:
    static constexpr const char* kFileKind = "render texture (.json: width, height)";  // for `lumipage types`
    static constexpr int kMaxSize = 16384;

    RenderTexture() = default;
    RenderTexture(int width, int height) { SetSize(width, height); }

    static std::shared_ptr<RenderTexture> LoadAsset(AssetDatabase& db, const std::string& path);
    static std::shared_ptr<RenderTexture> Create(int width, int height) {
        return std::make_shared<RenderTexture>(width, height);
    }
};

}  // namespace lp

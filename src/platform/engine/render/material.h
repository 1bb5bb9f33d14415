#pragma once
// Material: how a renderer shades its surface. Content describes one as JSON:
//   { "shader": "unlit", "color": [1, 1, 1, 1], "mainTexture": { "asset": "pics/a.png" },
//     "mainTextureOffset": [0, 0], "mainTextureScale": [1, 1], "floats": { "_Alpha": 1 } }
// Every key is optional. Named float properties are read and written by name; copying a
// material (a renderer's own instance) copies them all.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/math/math.h"
#include "platform/engine/render/texture.h"

namespace lp {

class Material : public Asset {
public:
    static constexpr const char* kFileKind = "material (.json: shader, color, mainTexture, …)";  // for `lumipage types`
    static constexpr std::string_view kColorProperty = "color";
    static constexpr std::string_view kMainTextureProperty = "mainTexture";

    std::string shader;
    Color color = Color::white;
    std::shared_ptr<Texture> mainTexture;
    Vector2 mainTextureOffset;
    Vector2 mainTextureScale = Vector2::one;

    // 0 for a property the material does not have.
    float GetFloat(std::string_view name) const;
    // Adds the property when it is new; no allocation when it exists.
    void SetFloat(std::string_view name, float value);
    // The colour and main texture always exist; floats once set (in content or code).
    bool HasProperty(std::string_view name) const;
    const std::vector<std::pair<std::string, float>>& floats() const { return floats_; }

    static std::shared_ptr<Material> LoadAsset(AssetDatabase& db, const std::string& path);

private:
    // Few per material: a flat list beats a map.
    std::vector<std::pair<std::string, float>> floats_;
};

}  // namespace lp

/*
 * Fills a material from a JSON asset and keeps its named floats in a flat list. LoadAsset routes
 * each top-level key to the matching member's codec, and the entries under "floats" go through
 * SetFloat, the same path code uses at run time. Lookups compare names one by one, and SetFloat's
 * replace-or-append keeps each name in the list once.
 */
#include "platform/engine/codec.h"
#include "platform/engine/render/material.h"

#include "platform/engine/render/asset_json.h"

namespace lp {

// A missing name and a stored 0 give the same result; HasProperty tells them apart.
float Material::GetFloat(std::string_view name) const {
    for (const auto& [key, value] : floats_)
        if (key == name) return value;
    return 0.f;
}

void Material::SetFloat(std::string_view name, float value) {
    for (auto& [key, stored] : floats_)
        if (key == name) {
            stored = value;
            return;
        }
    floats_.emplace_back(std::string(name), value);
}

bool Material::HasProperty(std::string_view name) const {
    if (name == kColorProperty || name == kMainTextureProperty) return true;
    for (const auto& entry : floats_)
        if (entry.first == name) return true;
    return false;
}

std::shared_ptr<Material> Material::LoadAsset(AssetDatabase& db, const std::string& path) {
    auto material = std::make_shared<Material>();
    Material& m = *material;
    ReadJsonAsset(db, path, [&m](const std::string& key, const Json& value, ReadContext& ctx) {
        if (key == "shader") Codec<std::string>::Read(m.shader, value, ctx);
        else if (key == "color") Codec<Color>::Read(m.color, value, ctx);
        else if (key == "mainTexture") Codec<std::shared_ptr<Texture>>::Read(m.mainTexture, value, ctx);
        else if (key == "mainTextureOffset") Codec<Vector2>::Read(m.mainTextureOffset, value, ctx);
        else if (key == "mainTextureScale") Codec<Vector2>::Read(m.mainTextureScale, value, ctx);
        else if (key == "floats") {
            if (!value.is_object()) ctx.Fail("expected an object of named numbers, got " + DescribeJson(value));
            for (auto it = value.begin(); it != value.end(); ++it) {
                // The scope lasts for one entry, so a failure reported while reading it falls
                // under that float's own name.
                auto scope = ctx.Enter(it.key());
                float f = 0.f;
                Codec<float>::Read(f, it.value(), ctx);
                m.SetFloat(it.key(), f);
            }
        } else return false;
        return true;
    });
    return material;
}

}  // namespace lp

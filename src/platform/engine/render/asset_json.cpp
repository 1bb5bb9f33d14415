/*
 * Parses a JSON asset and hands its top-level members one by one to the caller's readField,
 * turning each LoadError on the way into an AssetError.
 */
#include "platform/engine/codec.h"
#include "platform/engine/render/asset_json.h"

#include "platform/engine/json_text.h"

namespace lp {

void ReadJsonAsset(AssetDatabase& db, const std::string& path,
                   const std::function<bool(const std::string& key, const Json& value, ReadContext& ctx)>& readField) {
    const std::string text = db.ReadText(path);
    Json json;
    try {
        json = ParseJsonText(text, path);
    } catch (const LoadError& e) {
        throw AssetError(e.what());
    }
    // No check is set on this context, so the first problem ends the read.
    ReadContext ctx(path, &db);
    try {
        if (!json.is_object()) ctx.Fail("expected an object, got " + DescribeJson(json));
        for (auto it = json.begin(); it != json.end(); ++it) {
            // Keeps the key on the path while its value is read; Fail copies the path before
            // unwinding removes it.
            auto scope = ctx.Enter(it.key());
            if (!readField(it.key(), it.value(), ctx)) ctx.Fail("unknown field \"" + it.key() + "\"");
        }
    } catch (const LoadError& e) {
        throw AssetError(e.what());
    }
}

}  // namespace lp

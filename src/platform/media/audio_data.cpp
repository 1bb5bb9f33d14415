/*
 * Reads the "items" list of an audio data file into AudioItem values, then checks them one by one.
 * Decoding fills defaults for absent fields, so the checks look at both the decoded item and its
 * JSON. Names must be unique because playback looks items up by name.
 */
#include "platform/engine/codec.h"
#include "platform/media/audio_data.h"

#include <set>

#include "platform/engine/render/asset_json.h"

namespace lp {

namespace {

// `names` is shared by the calls for one file, which is how a repeated name is noticed.
void CheckItem(const AudioItem& item, const Json& json, ReadContext& ctx, std::set<std::string>& names) {
    if (!json.contains("name")) ctx.Fail("an audio item needs a \"name\"");
    if (!json.contains("clip")) ctx.Fail("audio item \"" + item.name + "\" needs a \"clip\"");
    if (item.name.empty()) {
        auto scope = ctx.Enter("name");
        ctx.Fail("an audio item's name cannot be empty");
    }
    if (!names.insert(item.name).second) {
        auto scope = ctx.Enter("name");
        ctx.Fail("a second audio item named \"" + item.name + "\"");
    }
    if (!item.clip) {
        auto scope = ctx.Enter("clip");
        ctx.Fail("audio item \"" + item.name + "\" needs a clip");
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(item.volume >= 0.f && item.volume <= 1.f)) {
        auto scope = ctx.Enter("volume");
        ctx.Fail("volume must be between 0 and 1");
    }
    if (!(item.pitch > 0.f)) {
        auto scope = ctx.Enter("pitch");
        ctx.Fail("pitch must be above 0");
    }
}

}  // namespace

const AudioItem* AudioData::Find(std::string_view name) const {
    for (const AudioItem& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

std::shared_ptr<AudioData> AudioData::LoadAsset(AssetDatabase& db, const std::string& path) {
    auto data = std::make_shared<AudioData>();
    bool sawItems = false;
    ReadJsonAsset(db, path, [&](const std::string& key, const Json& value, ReadContext& ctx) {
        // False leaves the key to ReadJsonAsset.
        if (key != "items") return false;
        sawItems = true;
        Codec<std::vector<AudioItem>>::Read(data->items, value, ctx);
        std::set<std::string> names;
        for (size_t i = 0; i < data->items.size(); ++i) {
            // The scope adds the item's index to the reported path, and CheckItem's own scopes add
            // the field.
            auto scope = ctx.Enter(i);
            CheckItem(data->items[i], value[i], ctx, names);
        }
        return true;
    });
    // Only an absent key ends here; an empty list is valid and gives no items.
    if (!sawItems) throw AssetError(path + ": expected an \"items\" list");
    return data;
}

}  // namespace lp

#include "platform/timeline/timeline_asset.h"

#include <algorithm>

#include "platform/engine/asset_database.h"
#include "platform/timeline/timeline_reader.h"

namespace lp {

Vector3 AnimationClip::Sample(double time) const {
    // The first key after `time`; before the first key and after the last the value holds.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](double t, const AnimationKey& key) { return t < key.time; });
    if (next == keys.begin()) return keys.front().value;
    if (next == keys.end()) return keys.back().value;
    const AnimationKey& from = *(next - 1);
    const auto u = static_cast<float>((time - from.time) / (next->time - from.time));
    return from.value + (next->value - from.value) * u;
}

std::shared_ptr<TimelineAsset> TimelineAsset::LoadAsset(AssetDatabase& db, const std::string& path) {
    // A signal argument may name a timeline; one that leads back here would never finish loading.
    thread_local std::vector<std::string> loading;
    if (std::find(loading.begin(), loading.end(), path) != loading.end())
        throw AssetError("timeline \"" + path + "\" names itself through a signal argument");
    loading.push_back(path);
    struct Done {
        ~Done() { loading.pop_back(); }
    } done;
    return ReadTimeline(db.ReadText(path), path, &db);
}

}  // namespace lp

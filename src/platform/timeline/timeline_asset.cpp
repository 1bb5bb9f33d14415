/*
 * Samples keyed animation values and loads timeline files, either for playing or for checking.
 * Both loads put the path on a per-thread list of timelines being read, then hand the text to
 * ReadTimeline; a timeline reached again while still on that list raises AssetError instead of
 * recursing. The playing load lets errors out to its caller, the checking load turns them into
 * entries in `check`.
 */
#include "platform/timeline/timeline_asset.h"

#include <algorithm>

#include "platform/engine/asset_database.h"
#include "platform/engine/load_check.h"
#include "platform/timeline/timeline_reader.h"

namespace lp {

Vector3 AnimationClip::Sample(double time) const {
    // The first key after `time`; before the first key and after the last the value holds.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](double t, const AnimationKey& key) { return t < key.time; });
    if (next == keys.begin()) return keys.front().value;
    if (next == keys.end()) return keys.back().value;
    const AnimationKey& from = *(next - 1);
    // Linear between two keys: with keys at 1 and 3 and time 1.5, u is 0.25. Here from.time <=
    // time < next->time, so the divisor stays above zero even where keys share a time.
    const auto u = static_cast<float>((time - from.time) / (next->time - from.time));
    return from.value + (next->value - from.value) * u;
}

namespace {
// A signal argument may name a timeline; one that leads back here would never finish loading.
class LoadingTimeline {
public:
    explicit LoadingTimeline(const std::string& path) {
        if (std::find(loading().begin(), loading().end(), path) != loading().end())
            throw AssetError("timeline \"" + path + "\" names itself through a signal argument");
        loading().push_back(path);
    }
    // Loads nest, so the last path is this guard's own. When the constructor throws, nothing was
    // pushed and this does not run.
    ~LoadingTimeline() { loading().pop_back(); }
    LoadingTimeline(const LoadingTimeline&) = delete;
    LoadingTimeline& operator=(const LoadingTimeline&) = delete;

private:
    static std::vector<std::string>& loading() {
        thread_local std::vector<std::string> paths;
        return paths;
    }
};
}  // namespace

std::shared_ptr<TimelineAsset> TimelineAsset::LoadAsset(AssetDatabase& db, const std::string& path) {
    LoadingTimeline guard(path);
    return ReadTimeline(db.ReadText(path), path, &db);
}

std::shared_ptr<TimelineAsset> TimelineAsset::LoadChecked(AssetDatabase& db, const std::string& path, LoadCheck& check) {
    const std::string key = AssetDatabase::Normalise(path);
    try {
        LoadingTimeline guard(key);
        std::shared_ptr<TimelineAsset> asset = ReadTimeline(db.ReadText(key), key, &db, &check);
        asset->path = key;
        asset->name = AssetDatabase::StemOf(key);
        return asset;
    } catch (const LoadError& e) {
        check.problems.push_back(e);
    } catch (const AssetError& e) {
        check.problems.push_back(LoadError("", "", e.what()));  // the file is named in the reason
    }
    return nullptr;
}

}  // namespace lp

#pragma once
// AssetDatabase: loads assets from the content folder by relative path, once each.
// Paths are confined to the content folder: absolute paths and ".." that climb out fail.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "platform/engine/asset.h"

namespace lp {

class AssetDatabase {
public:
    explicit AssetDatabase(std::filesystem::path root = {});

    const std::filesystem::path& root() const { return root_; }
    void SetRoot(std::filesystem::path root);

    // The file a relative content path names; throws AssetError for paths that escape the folder.
    std::filesystem::path Resolve(std::string_view relative) const;
    bool Exists(std::string_view relative) const;
    std::string ReadText(std::string_view relative) const;

    // Where one damaged media file must not take its whole scene down (the player), a kind of
    // asset that can stand in for a damaged file (T::Damaged) does: the problem is logged once
    // and whatever plays it reports it again then. Elsewhere (check, tests) the load fails.
    void KeepDamagedMedia(bool keep) { keepDamaged_ = keep; }

    template <class T>
    std::shared_ptr<T> Load(std::string_view relative) {
        const std::string key = Normalise(relative);
        {
            std::lock_guard lock(mutex_);
            auto it = cache_.find({key, std::type_index(typeid(T))});
            if (it != cache_.end()) return std::static_pointer_cast<T>(it->second);
        }
        std::shared_ptr<T> asset;
        try {
            asset = T::LoadAsset(*this, key);
        } catch (const DamagedAssetError& e) {
            if constexpr (requires { T::Damaged(*this, key); }) {
                if (!keepDamaged_) throw;
                ReportDamaged(e.what());
                asset = T::Damaged(*this, key);
            } else {
                throw;
            }
        }
        asset->path = key;
        asset->name = StemOf(key);
        std::lock_guard lock(mutex_);
        cache_[{key, std::type_index(typeid(T))}] = asset;
        return asset;
    }
    void ClearCache();
    // Reads a small file ahead into memory (background scene loads); its loader takes it.
    void Prefetch(std::string_view relative);

    static std::string Normalise(std::string_view relative);
    static std::string StemOf(std::string_view path);

private:
    static void ReportDamaged(const std::string& problem);

    std::filesystem::path root_;
    bool keepDamaged_ = false;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::type_index>, std::shared_ptr<Asset>> cache_;
    mutable std::map<std::string, std::string> prefetched_;
};

}  // namespace lp

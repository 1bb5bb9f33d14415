/*
 * Turns relative content paths into files under the root and reads them, taking bytes from a
 * prefetch store when they are there. Resolve is the gate that each file access here passes
 * through, and Normalise gives the one spelling used as key. The mutex guards both stores but is
 * not held during disk reads.
 */
#include "platform/engine/asset_database.h"

#include <fstream>
#include <sstream>

#include "platform/engine/current.h"
#include "platform/engine/services/log.h"

namespace lp {

AssetDatabase::AssetDatabase(std::filesystem::path root) { SetRoot(std::move(root)); }

void AssetDatabase::ReportDamaged(const std::string& problem) {
    if (HasRuntime()) LogError(problem + "; the scene plays without it");
}

void AssetDatabase::SetRoot(std::filesystem::path root) {
    std::error_code ec;
    auto canonical = root.empty() ? root : std::filesystem::weakly_canonical(root, ec);
    // If the path cannot be made canonical, the root is kept as given.
    root_ = ec ? root : canonical;
    // Keys are relative paths, so entries from the old root would otherwise answer for files under
    // the new one.
    ClearCache();
}

std::string AssetDatabase::Normalise(std::string_view relative) {
    std::string out(relative);
    for (char& c : out)
        if (c == '\\') c = '/';
    while (out.starts_with("./")) out.erase(0, 2);
    return out;
}

std::string AssetDatabase::StemOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The first dot ends the name, so "art/cover.en.png" gives "cover".
    const size_t dot = file.find('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

std::filesystem::path AssetDatabase::Resolve(std::string_view relative) const {
    const std::filesystem::path rel(Normalise(relative));
    if (rel.empty()) throw AssetError("empty asset path");
    if (rel.is_absolute() || rel.has_root_name()) throw AssetError("asset path \"" + rel.string() + "\" must be relative to the content folder");
    const std::filesystem::path joined = (root_ / rel).lexically_normal();
    // The path is inside only if it begins with every component of the root. Under /content,
    // "a/../b" becomes /content/b and passes, while "../b" becomes /b and differs before the
    // root's end.
    const auto [rootEnd, _] = std::mismatch(root_.begin(), root_.end(), joined.begin(), joined.end());
    if (rootEnd != root_.end()) throw AssetError("asset path \"" + rel.string() + "\" leaves the content folder");
    return joined;
}

bool AssetDatabase::Exists(std::string_view relative) const {
    try {
        return std::filesystem::is_regular_file(Resolve(relative));
    } catch (const AssetError&) {
        // A path that Resolve refuses counts as absent.
        return false;
    }
}

std::string AssetDatabase::ReadText(std::string_view relative) const {
    const std::filesystem::path file = Resolve(relative);
    {
        std::lock_guard lock(mutex_);
        if (auto it = prefetched_.find(Normalise(relative)); it != prefetched_.end()) {
            std::string bytes = std::move(it->second);
            // Prefetched bytes serve one read and are then dropped; a later read goes to disk.
            prefetched_.erase(it);
            return bytes;
        }
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError("missing file \"" + Normalise(relative) + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void AssetDatabase::ClearCache() {
    std::lock_guard lock(mutex_);
    cache_.clear();
    prefetched_.clear();
}

void AssetDatabase::Prefetch(std::string_view relative) {
    constexpr std::uintmax_t kLargest = 16u << 20;  // larger files (clips) are streamed by their players
    std::error_code ec;
    std::filesystem::path file;
    try {
        file = Resolve(relative);
    } catch (const AssetError&) {
        return;  // reported when the scene is built
    }
    const auto size = std::filesystem::file_size(file, ec);
    // A file that is missing or above 16 MiB is skipped quietly; ReadText reports a missing one
    // when it is asked for.
    if (ec || size > kLargest) return;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Locked only now, so that the disk read above does not hold up other threads.
    std::lock_guard lock(mutex_);
    prefetched_[Normalise(relative)] = bytes.str();
}

std::shared_ptr<TextAsset> TextAsset::LoadAsset(AssetDatabase& db, const std::string& path) {
    auto asset = std::make_shared<TextAsset>();
    asset->text = db.ReadText(path);
    return asset;
}

}  // namespace lp

#pragma once
// Assets are content files loaded once per path and shared. Each asset type provides
//   static std::shared_ptr<T> LoadAsset(AssetDatabase&, const std::string& relativePath);
// which throws AssetError with a short reason when the file is missing or malformed.
#include <stdexcept>
#include <string>

namespace lp {

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file is there but cannot be used: cut short, damaged, or not what it claims to be.
class DamagedAssetError : public AssetError {
public:
    using AssetError::AssetError;
};

class Asset {
public:
    virtual ~Asset() = default;
    std::string path;  // relative to the content folder, "/"-separated
    std::string name;  // file name without its extensions
};

// A text or JSON file (the experiment list, book settings).
class TextAsset : public Asset {
public:
    static constexpr const char* kFileKind = "text file";  // for `lumipage types`
    std::string text;
    static std::shared_ptr<TextAsset> LoadAsset(class AssetDatabase& db, const std::string& path);
};

}  // namespace lp

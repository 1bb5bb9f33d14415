#pragma once
// Preferences: small typed key/value settings that survive restarts. Every change is written
// through at once (atomically), so a crash or power loss never loses or corrupts what was set.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace lp {

class Preferences {
public:
    // Loads `file` now. A missing file is an empty store; an unreadable or corrupt one is also
    // treated as empty, with the reason in LoadError(). It is only overwritten by the next change.
    explicit Preferences(std::filesystem::path file);

    // A key stored under another type reads as the default.
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.f) const;

    // Strings are stored as UTF-8; invalid sequences are saved as U+FFFD.
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the current values; Set/Delete already do this. False on failure (see SaveError()).
    bool Save();

    // Empty when the file was missing or loaded cleanly.
    const std::string& LoadError() const { return loadError_; }
    // Empty when the last write succeeded.
    const std::string& SaveError() const { return saveError_; }
    const std::filesystem::path& File() const { return file_; }

private:
    using Value = std::variant<std::string, int, float>;

    void Load();
    void Put(std::string_view key, Value value);

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    std::string loadError_;
    std::string saveError_;
};

}  // namespace lp

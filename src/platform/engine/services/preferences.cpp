/*
 * Keeps typed settings in a map and mirrors them to one JSON file. The constructor loads the file
 * once; getters then read only the map, while storing or removing a value rewrites the whole file
 * straight away. Each entry is saved with the name of its type, so an int 3 and a float 3 come
 * back as what they were. Load and save problems are kept as separate texts.
 */
#include "platform/engine/services/preferences.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/engine/json_text.h"
#include "platform/engine/services/atomic_file.h"

namespace lp {
namespace {

using Json = nlohmann::json;

// JSON has no NaN or infinity; keep them as words so every float round-trips.
Json FloatToJson(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Every float fits a double exactly, so narrowing it again on load gives the same value.
    return static_cast<double>(value);
}

bool FloatFromJson(const Json& json, float& out) {
    if (json.is_number()) {
        const double value = json.get<double>();
        // A number such as 1e39 is beyond the float range (about 3.4e38) and is refused, because
        // casting it would be undefined.
        if (std::isfinite(value) && std::abs(value) > std::numeric_limits<float>::max()) return false;
        out = static_cast<float>(value);
        return true;
    }
    if (json.is_string()) {
        const auto& word = json.get_ref<const std::string&>();
        if (word == "nan") out = std::numeric_limits<float>::quiet_NaN();
        else if (word == "inf") out = std::numeric_limits<float>::infinity();
        else if (word == "-inf") out = -std::numeric_limits<float>::infinity();
        else return false;
        return true;
    }
    return false;
}

bool IntFromJson(const Json& json, int& out) {
    // The unsigned case must come first, since is_number_integer is true for unsigned values as
    // well. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range check
    // below.
    if (json.is_number_unsigned()) {
        const auto value = json.get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(value);
        return true;
    }
    if (json.is_number_integer()) {
        const auto value = json.get<int64_t>();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return false;
        out = static_cast<int>(value);
        return true;
    }
    // Numbers with a fraction or exponent end here, so even 3.0 is not accepted as an int.
    return false;
}

template <class T>
const T* Find(const std::map<std::string, std::variant<std::string, int, float>, std::less<>>& values,
              std::string_view key) {
    const auto it = values.find(key);
    // Null stands for both a missing key and a value of another type. GetFloat on a stored int
    // therefore returns the caller's default and converts nothing.
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void Preferences::Load() {
    std::error_code ec;
    const auto status = std::filesystem::status(file_, ec);
    // Comes before the ec test because a missing file can set ec as well. Having no file yet is
    // normal: the map starts empty with no load error.
    if (status.type() == std::filesystem::file_type::not_found) return;
    if (ec || !std::filesystem::is_regular_file(status)) {
        loadError_ = file_.string() + ": not a readable file";
        return;
    }

    std::ifstream in(file_, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    if (!in) {
        loadError_ = file_.string() + ": cannot read";
        return;
    }

    // Parse everything before taking any of it: a damaged file counts as empty, not half-loaded.
    std::map<std::string, Value, std::less<>> loaded;
    try {
        // Checked before parsing, so text nested too deeply is refused before a JSON tree is built
        // from it.
        if (!JsonNestingWithin(contents.str())) throw std::runtime_error(JsonTooDeepReason());
        const Json root = Json::parse(contents.str());
        if (!root.is_object()) throw std::runtime_error("top level is not an object");
        for (const auto& [key, entry] : root.items()) {
            // The order matters: contains must confirm both members before the const lookups,
            // which may not be used on a missing key.
            if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") ||
                !entry["type"].is_string())
                throw std::runtime_error("entry '" + key + "' is not {type, value}");
            const auto& type = entry["type"].get_ref<const std::string&>();
            const Json& value = entry["value"];
            // Type name and value must agree. An entry of type int whose value is "3" in quotes
            // matches no branch, and neither does an unknown type, so both reach the throw and
            // reject the whole file.
            if (type == "string" && value.is_string()) {
                loaded.emplace(key, value.get<std::string>());
            } else if (int i = 0; type == "int" && IntFromJson(value, i)) {
                loaded.emplace(key, i);
            } else if (float f = 0; type == "float" && FloatFromJson(value, f)) {
                loaded.emplace(key, f);
            } else {
                throw std::runtime_error("entry '" + key + "' has a bad " + type + " value");
            }
        }
    } catch (const std::exception& e) {
        loadError_ = file_.string() + ": " + e.what();
        return;
    }
    values_ = std::move(loaded);
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto* value = Find<std::string>(values_, key);
    return value ? *value : std::string(defaultValue);
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    const auto* value = Find<int>(values_, key);
    return value ? *value : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    const auto* value = Find<float>(values_, key);
    return value ? *value : defaultValue;
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}
void Preferences::SetInt(std::string_view key, int value) { Put(key, value); }
void Preferences::SetFloat(std::string_view key, float value) { Put(key, value); }

// Replacing a value also replaces its type, so SetInt on a key that held a string leaves an int.
// The map keeps the new value even if saving fails; the reason is then in saveError_.
void Preferences::Put(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    Save();
}

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    // Nothing was removed, so the file is not rewritten.
    if (it == values_.end()) return;
    values_.erase(it);
    Save();
}

void Preferences::DeleteAll() {
    values_.clear();
    Save();
}

bool Preferences::Save() {
    // Starts as an explicit object: with no entries this writes {}, while a default Json would
    // write null, which Load rejects.
    Json root = Json::object();
    for (const auto& [key, value] : values_) {
        if (const auto* s = std::get_if<std::string>(&value))
            root[key] = {{"type", "string"}, {"value", *s}};
        else if (const auto* i = std::get_if<int>(&value))
            root[key] = {{"type", "int"}, {"value", *i}};
        else
            root[key] = {{"type", "float"}, {"value", FloatToJson(std::get<float>(value))}};
    }
    // UTF-8 text is written as it is, and invalid bytes become the replacement character; the
    // default handler would throw on them.
    const std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
    // Cleared first, so that after a successful save no earlier message remains.
    saveError_.clear();
    return WriteFileAtomically(file_, text, &saveError_);
}

}  // namespace lp

/*
 * Builds the settings in layers: the struct's defaults, then the JSON file if there is one, then
 * the environment. A fault in the file ends the load before the environment is looked at, so
 * variables cannot stand in for a broken file. Both layers write through tables that pair a name
 * with a field's address.
 */
#include "platform/backend/settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/json_text.h"

namespace lp::backend {

std::filesystem::path DefaultSettingsFile() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks, and
    // HOME is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "lumipage" / "backend.json";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "lumipage" / "backend.json";
}

std::optional<AppSettings> LoadAppSettings(std::string* error, const std::filesystem::path& given) {
    const std::filesystem::path file = given.empty() ? DefaultSettingsFile() : given;
    AppSettings settings;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto fail = [&](const std::string& why) {
            if (error) *error = file.string() + ": " + why;
            return std::nullopt;
        };
        // A file that could not be opened has its fail bit set without end of file.
        if (!in && !in.eof()) return fail("cannot be read");
        if (!JsonNestingWithin(text.str())) return fail(JsonTooDeepReason());
        // With exceptions turned off, a syntax error comes back as a discarded value, which the
        // next line tests.
        const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("is not a JSON object");
        const std::pair<const char*, std::string*> keys[] = {
            {"apiKey", &settings.apiKey}, {"appId", &settings.appId}, {"projectId", &settings.projectId}, {"location", &settings.location}};
        for (const auto& [name, value] : j.items()) {
            std::string* into = nullptr;
            for (const auto& [key, field] : keys)
                if (name == key) into = field;
            // Unknown keys are refused so that a misspelt one such as "apikey" is reported rather
            // than silently leaving its field at the default.
            if (!into) return fail("unknown setting \"" + name + "\" (known: apiKey, appId, projectId, location)");
            if (!value.is_string()) return fail("\"" + name + "\" must be a string");
            *into = value.get<std::string>();
        }
    }
    const std::pair<const char*, std::string*> overrides[] = {{"LUMIPAGE_API_KEY", &settings.apiKey},
                                                              {"LUMIPAGE_APP_ID", &settings.appId},
                                                              {"LUMIPAGE_PROJECT_ID", &settings.projectId},
                                                              {"LUMIPAGE_BACKEND", &settings.location}};
    // Variables that are unset or empty leave the field alone, so LUMIPAGE_BACKEND="" keeps the
    // file's location.
    for (const auto& [name, field] : overrides)
        if (const char* value = std::getenv(name); value && *value) *field = value;
    return settings;
}

}  // namespace lp::backend

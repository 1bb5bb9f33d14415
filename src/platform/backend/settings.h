#pragma once
// The deployment settings of a backend app: the hosted project's API key, application id and
// project id, and where its data lives. Never built in: read from a settings file in the user
// config folder or from the environment.
#include <filesystem>
#include <optional>
#include <string>

namespace lp::backend {

struct AppSettings {
    std::string apiKey;
    std::string appId;
    std::string projectId;
    // "embedded" (the default: a SQLite file in the user data folder), "embedded:PATH", or
    // "https://HOST[:PORT][/PATH]" for lumipage-server ("http://" to this machine only).
    std::string location = "embedded";
};

// $XDG_CONFIG_HOME/lumipage/backend.json (else ~/.config/lumipage/backend.json): a JSON object
// with "apiKey", "appId", "projectId", "location" (all optional strings); then LUMIPAGE_API_KEY,
// LUMIPAGE_APP_ID, LUMIPAGE_PROJECT_ID and LUMIPAGE_BACKEND override. A missing file gives the
// defaults; a malformed one gives nothing and `error` names the file and the reason.
std::optional<AppSettings> LoadAppSettings(std::string* error, const std::filesystem::path& file = {});

std::filesystem::path DefaultSettingsFile();

}  // namespace lp::backend

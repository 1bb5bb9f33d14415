#pragma once
// A remote store's location: "https://HOST[:PORT][/PATH]", or "http://" to this machine only
// (tests, a local proxy): plain http to any other host would carry passwords and tokens in the
// clear, so it is refused.
#include <filesystem>
#include <optional>
#include <string>

namespace lp::backend {

struct RemoteLocation {
    bool secure = true;  // https
    std::string host;    // as written; an IPv6 address without its brackets
    int port = 443;
    std::string basePath;  // "" or "/PATH", without a trailing slash

    // "https://host:port" as an HTTP client takes it.
    std::string Origin() const;
};

// True for a location that names a remote store ("https://…" or "http://…"), well formed or not.
bool IsRemoteLocation(const std::string& location);
// Nullopt with `error` saying what is wrong and what is expected.
std::optional<RemoteLocation> ParseRemoteLocation(const std::string& location, std::string* error);

// Where the session and the waiting writes for `location` are kept: a folder of the user data
// folder named after the location (reversibly, so two servers never share one).
std::filesystem::path RemoteStoreFolder(const std::string& location, const std::filesystem::path& dataFolder);

}  // namespace lp::backend

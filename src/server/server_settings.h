#pragma once
// lumipage-server's settings: from a JSON file (--config), then the environment
// (LUMIPAGE_SERVER_<NAME>, the name in capitals), then the command line, each over the one
// before. Nothing secret has a default: without a certificate the server speaks plain HTTP, and
// then only on a loopback address.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace lp::server {

struct ServerSettings {
    std::string listen = "127.0.0.1:8080";                // HOST:PORT (PORT 0: any free port)
    std::string store = "sqlite:lumipage-server.sqlite";  // sqlite:PATH or postgres:CONNECTION
    std::filesystem::path tlsCert, tlsKey;                // PEM files; both or neither
    std::filesystem::path mailOutbox;                     // folder that outgoing mail is written to
    std::string publicUrl;                                // how links in mail reach the portal
    std::filesystem::path portalDir;                      // the portal's files
    int threads = 32;                                     // requests handled at once
    int databaseConnections = 16;                         // PostgreSQL connections in the pool
    int64_t sessionSeconds = 30 * 24 * 3600;
    int64_t maxBodyBytes = 2 * 1024 * 1024;
    std::string passwordCost = "interactive";  // "interactive", or "minimum" for tests only
    std::string accessLog = "-";               // a file, or "-" for standard output
};

// The names a file, the environment and the command line use, each with what it sets.
const std::map<std::string, std::string>& SettingDescriptions();

// Sets `name` from its text; "" or the problem.
std::string ApplySetting(ServerSettings& settings, const std::string& name, const std::string& text);

// The file (when given), then every LUMIPAGE_SERVER_ variable `environment` names. Nothing with
// `error` set for an unreadable or malformed file or a bad value.
std::optional<ServerSettings> LoadServerSettings(const std::filesystem::path& file,
                                                 const std::function<const char*(const char*)>& environment, std::string* error);

// Every setting checked together (listen address, TLS files, limits); "" or the problem.
std::string CheckSettings(const ServerSettings& settings);

struct ListenAddress {
    std::string host;
    int port = 0;
};
std::optional<ListenAddress> ParseListen(const std::string& text);
bool IsLoopback(const std::string& host);

}  // namespace lp::server

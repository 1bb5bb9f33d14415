/*
 * Turns named text values into a ServerSettings and judges the result. LoadServerSettings starts
 * from the defaults, applies the JSON file and then the environment through ApplySetting, so the
 * later source wins, and gives up at the first problem. ApplySetting sees one value at a time.
 * Rules that span settings wait for CheckSettings, which has to run once every source has been
 * applied.
 */
#include "server/server_settings.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace lp::server {
namespace {

// The whole text must be the number: "80x" stops before the end and is refused, as are "", " 80"
// and "+80". A value too large for int64_t comes back as an error code rather than wrapping.
std::optional<int64_t> Number(const std::string& text, int64_t least, int64_t most) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
    return value;
}

// Maps tls_cert to LUMIPAGE_SERVER_TLS_CERT. The cast to unsigned char is needed because toupper
// is undefined for negative char values.
std::string EnvName(const std::string& name) {
    std::string env = "LUMIPAGE_SERVER_";
    for (char c : name) env += c == '_' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return env;
}

}  // namespace

// LoadServerSettings walks these keys to decide which environment variables to look up, so a
// setting added to ApplySetting but not here could not be set from the environment.
const std::map<std::string, std::string>& SettingDescriptions() {
    static const std::map<std::string, std::string> descriptions{
        {"listen", "HOST:PORT to listen on (default 127.0.0.1:8080; PORT 0 takes a free port)"},
        {"store", "sqlite:PATH (default sqlite:lumipage-server.sqlite) or postgres:CONNECTION (libpq's connection string)"},
        {"tls_cert", "PEM certificate (chain) for HTTPS; with tls_key"},
        {"tls_key", "PEM private key for HTTPS; with tls_cert"},
        {"mail_outbox", "folder that verification mail is written to, one file a message (without it, registration is off)"},
        {"public_url", "the server's address as parents reach it, for links in mail (default: from listen)"},
        {"portal_dir", "folder of the parents' portal's files (default: portal/ beside the executable)"},
        {"threads", "requests handled at once (default 32)"},
        {"database_connections", "PostgreSQL connections kept open (default 16)"},
        {"session_seconds", "how long a sign-in lasts (default 2592000, 30 days)"},
        {"max_body_bytes", "largest request body accepted (default 2097152)"},
        {"password_cost", "Argon2id cost: interactive (default), or minimum, for tests only"},
        {"access_log", "file that gets one JSON line per request, or - for standard output (default)"},
    };
    return descriptions;
}

std::string ApplySetting(ServerSettings& s, const std::string& name, const std::string& text) {
    // Leaves the field untouched when the text is refused. The limits passed below fit their
    // fields' types, so the narrowing cast loses nothing; keep that true when raising one.
    const auto number = [&](auto& field, int64_t least, int64_t most) -> std::string {
        const std::optional<int64_t> value = Number(text, least, most);
        if (!value) return name + " must be a whole number from " + std::to_string(least) + " to " + std::to_string(most) + ", not \"" + text + "\"";
        field = static_cast<std::remove_reference_t<decltype(field)>>(*value);
        return {};
    };
    if (name == "listen") s.listen = text;
    else if (name == "store") s.store = text;
    else if (name == "tls_cert") s.tlsCert = text;
    else if (name == "tls_key") s.tlsKey = text;
    else if (name == "mail_outbox") s.mailOutbox = text;
    else if (name == "public_url") s.publicUrl = text;
    else if (name == "portal_dir") s.portalDir = text;
    else if (name == "threads") return number(s.threads, 1, 1024);
    else if (name == "database_connections") return number(s.databaseConnections, 1, 1000);
    else if (name == "session_seconds") return number(s.sessionSeconds, 1, int64_t{10} * 365 * 24 * 3600);
    else if (name == "max_body_bytes") return number(s.maxBodyBytes, 1024, int64_t{64} * 1024 * 1024);
    else if (name == "password_cost") {
        if (text != "interactive" && text != "minimum") return "password_cost must be interactive or minimum, not \"" + text + "\"";
        s.passwordCost = text;
    } else if (name == "access_log") s.accessLog = text;
    else return "there is no setting \"" + name + "\"";
    return {};
}

std::optional<ServerSettings> LoadServerSettings(const std::filesystem::path& file,
                                                 const std::function<const char*(const char*)>& environment, std::string* error) {
    ServerSettings settings;
    auto fail = [error](std::string text) -> std::optional<ServerSettings> {
        if (error) *error = std::move(text);
        return std::nullopt;
    };
    if (!file.empty()) {
        std::ifstream in(file);
        if (!in) return fail(file.string() + ": cannot be read");
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, a syntax error yields a discarded value, which is not an
        // object, so the check below catches both bad JSON and a valid array or scalar.
        const nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (!parsed.is_object()) return fail(file.string() + ": is not a JSON object of settings");
        for (const auto& [name, value] : parsed.items()) {
            std::string given;
            // Integers go back to text so that file and environment share ApplySetting's range
            // checks: 8 and "8" are equal here. Fractions, booleans and null are refused.
            if (value.is_string()) given = value.get<std::string>();
            else if (value.is_number_integer()) given = std::to_string(value.get<int64_t>());
            else return fail(file.string() + ": " + name + " must be a string or a whole number");
            if (std::string problem = ApplySetting(settings, name, given); !problem.empty()) return fail(file.string() + ": " + problem);
        }
    }
    // Runs after the file so that a variable overrides it. A null result means unset, while a
    // variable set to "" is applied like any other text and fails for a numeric setting.
    for (const auto& [name, unused] : SettingDescriptions()) {
        const std::string variable = EnvName(name);
        if (const char* value = environment(variable.c_str()))
            if (std::string problem = ApplySetting(settings, name, value); !problem.empty()) return fail(variable + ": " + problem);
    }
    return settings;
}

std::optional<ListenAddress> ParseListen(const std::string& text) {
    // The last colon splits host from port, since an IPv6 host has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080". A missing host, as in ":8080", is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string host = text.substr(0, colon);
    // Drops the brackets so that "[::1]" becomes "::1", the form IsLoopback compares with.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::optional<int64_t> port = Number(text.substr(colon + 1), 0, 65535);
    if (!port) return std::nullopt;
    return ListenAddress{host, static_cast<int>(*port)};
}

// Compares text only and resolves no name; rfind from position 0 is a prefix test.
bool IsLoopback(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

std::string CheckSettings(const ServerSettings& s) {
    const std::optional<ListenAddress> listen = ParseListen(s.listen);
    if (!listen) return "listen must be HOST:PORT, not \"" + s.listen + "\"";
    // Unequal emptiness means just one of the two was given. Past this line both are set or both
    // are empty, so the next check need only look at tlsCert.
    if (s.tlsCert.empty() != s.tlsKey.empty()) return "HTTPS needs both tls_cert and tls_key";
    if (s.tlsCert.empty() && !IsLoopback(listen->host))
        return "without tls_cert and tls_key the server speaks plain HTTP, which it does only on a loopback address (127.0.0.1, ::1), "
               "not on " + listen->host;
    if (s.store.rfind("sqlite:", 0) != 0 && s.store.rfind("postgres:", 0) != 0)
        return "store must be sqlite:PATH or postgres:CONNECTION";
    return {};
}

}  // namespace lp::server

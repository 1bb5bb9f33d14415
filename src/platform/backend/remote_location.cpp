/*
 * Turns the text of a remote store's location into its checked parts, and into the name of the
 * local folder that belongs to it. Parsing strips the scheme, splits the rest at the first slash,
 * checks the path, then host and port, and last applies the rule that plain http is for loopback
 * hosts only. It works on the text alone, with no name lookup, and stops at the first thing wrong.
 * The folder name comes from the written text, not from the parsed parts, so it does not depend on
 * parsing having succeeded.
 */
#include "platform/backend/remote_location.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace lp::backend {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

bool IsLoopback(const std::string& host) {
    // Compared exactly, so case matters; the IPv6 form arrives here already without its brackets.
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8, written as a dotted quad.
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    // The bound is <= so that a trailing dot gives one more, empty part and is refused:
    // "127.0.0.1." has size 10, and after the fourth part `at` is 10. Without that dot `at` ends
    // one past the size and the loop stops.
    for (size_t at = 0; at <= host.size();) {
        const size_t dot = std::min(host.find('.', at), host.size());
        const std::string_view part(host.data() + at, dot - at);
        int value = -1;
        if (part.empty() || part.size() > 3 || std::from_chars(part.data(), part.data() + part.size(), value).ptr != part.data() + part.size() ||
            value > 255)
            return false;
        ++parts;
        at = dot + 1;
    }
    // Short forms such as "127.1" have fewer than four parts and do not count as loopback.
    return parts == 4;
}

bool IsHostName(std::string_view host) {
    return !host.empty() && host.size() <= 253 && host.front() != '-' && host.front() != '.' &&
           std::all_of(host.begin(), host.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; });
}

}  // namespace

std::string RemoteLocation::Origin() const {
    // Only an IPv6 address can hold a colon here, and it needs its brackets back to keep it apart
    // from the port: "::1" with 8080 gives "[::1]:8080".
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(secure ? "https://" : "http://") + name + ":" + std::to_string(port);
}

bool IsRemoteLocation(const std::string& location) { return location.starts_with(kHttps) || location.starts_with(kHttp); }

std::optional<RemoteLocation> ParseRemoteLocation(const std::string& location, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::optional<RemoteLocation> {
        if (error) *error = "backend location \"" + location + "\": " + why;
        return std::nullopt;
    };
    RemoteLocation parsed;
    std::string_view rest(location);
    if (rest.starts_with(kHttps)) {
        rest.remove_prefix(kHttps.size());
    } else if (rest.starts_with(kHttp)) {
        rest.remove_prefix(kHttp.size());
        parsed.secure = false;
        parsed.port = 80;
    } else {
        return fail("a remote store's location starts with https://");
    }
    // Splitting first keeps the '@' check to the authority: an '@' in the path is allowed.
    const size_t slash = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = rest.substr(slash);
    if (authority.find('@') != std::string_view::npos)
        return fail("a location carries no user name or password (sign in with the app instead)");
    if (path.find_first_of("?#") != std::string_view::npos) return fail("a location has no query or fragment");
    if (!std::all_of(path.begin(), path.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
        return fail("the path may hold only visible ASCII characters");
    while (path.ends_with('/')) path.remove_suffix(1);
    parsed.basePath = std::string(path);

    std::string_view portText;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail("an IPv6 address is written in brackets, [like::this]");
        // For "[::1]:8080" `close` is 4, so the host is the 3 characters "::1" and `after` is
        // ":8080".
        parsed.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) return fail("a port follows the address after a colon");
        if (!after.empty()) portText = after.substr(1);
        if (parsed.host.empty() || !std::all_of(parsed.host.begin(), parsed.host.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return fail("\"" + parsed.host + "\" is not an IPv6 address");
    } else {
        const size_t colon = authority.find(':');
        parsed.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
        if (!IsHostName(parsed.host)) return fail(parsed.host.empty() ? "no host is named" : "\"" + parsed.host + "\" is not a host name");
    }
    // The second test catches "host:", where a colon promises a port but none follows; without it
    // the scheme's default would be used silently.
    if (!portText.empty() || authority.ends_with(':')) {
        int port = 0;
        // The number ends at the first character that is not a digit, so `end` must be compared
        // too, or "80x" would pass as 80.
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
            return fail("the port must be a number from 1 to 65535");
        parsed.port = port;
    }
    if (!parsed.secure && !IsLoopback(parsed.host))
        return fail("plain http would send passwords and tokens in the clear; use https:// (http:// is for this machine only: "
                    "localhost, 127.0.0.1, [::1])");
    return parsed;
}

std::filesystem::path RemoteStoreFolder(const std::string& location, const std::filesystem::path& dataFolder) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string_view written(location);
    while (written.ends_with('/')) written.remove_suffix(1);  // "https://h/" is "https://h"
    std::string name;
    for (const char c : written) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') {
            name += c;
        } else {
            name += '%';
            // The cast keeps bytes above 0x7F from giving a negative index where char is signed.
            name += kHex[static_cast<unsigned char>(c) >> 4];
            name += kHex[static_cast<unsigned char>(c) & 15];
        }
    }
    return dataFolder / "remote" / name;
}

}  // namespace lp::backend

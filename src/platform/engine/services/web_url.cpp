/*
 * Decides whether a string is an absolute http or https URL and rebuilds it with a lower-case
 * scheme. NormalizeWebUrl splits off the scheme, checks the characters and percent escapes of what
 * follows, then cuts out the authority and passes its host and port to ValidHost. The first failed
 * check ends in nullopt. The helpers keep no state and read views into the caller's text; only the
 * result is a new string.
 */
#include "platform/engine/services/web_url.h"

#include <algorithm>

namespace lp {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Unreserved, reserved and '%': everything a URL may contain unencoded.
bool IsUrlChar(char c) {
    if (IsAlpha(c) || IsDigit(c)) return true;
    constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=%";
    return kOthers.find(c) != std::string_view::npos;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Setting bit 0x20 turns 'H' (0x48) into 'h' (0x68). That is a case fold for letters only,
    // which is enough because both callers compare with a literal made of letters.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

bool ValidPercentEscapes(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // The size test comes first so that both digits exist: "%4" fails with 2 >= 2, "%41"
        // passes with 2 < 3.
        if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
        i += 2;
    }
    return true;
}

bool IsHostChar(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
}
bool IsAddressChar(char c) { return IsHex(c) || c == ':' || c == '.'; }

template <class Predicate>
bool All(std::string_view text, Predicate predicate) {
    return std::all_of(text.begin(), text.end(), predicate);
}

// host[:port] or [v6-address][:port]; the port, if its colon is there, is non-empty digits.
bool ValidHost(std::string_view hostPort) {
    std::string_view host = hostPort;
    std::string_view rest;
    bool bracketed = false;
    if (!hostPort.empty() && hostPort.front() == '[') {
        const size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return false;
        host = hostPort.substr(1, close - 1);
        rest = hostPort.substr(close + 1);
        bracketed = true;
    } else if (const size_t colon = hostPort.find(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        // The colon stays in rest, so "host:" can be told from "host" and fails below. A bare
        // "::1" gives an empty host and fails too; v6 needs its brackets.
        rest = hostPort.substr(colon);
    }
    if (host.empty() || !(bracketed ? All(host, IsAddressChar) : All(host, IsHostChar))) return false;
    if (rest.empty()) return true;
    return rest.front() == ':' && rest.size() > 1 && All(rest.substr(1), IsDigit);
}

}  // namespace

std::optional<std::string> NormalizeWebUrl(std::string_view url) {
    const size_t separator = url.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view scheme = url.substr(0, separator);
    const bool secure = EqualsIgnoringCase(scheme, "https");
    if (!secure && !EqualsIgnoringCase(scheme, "http")) return std::nullopt;

    const std::string_view rest = url.substr(separator + 3);
    if (!std::all_of(rest.begin(), rest.end(), IsUrlChar) || !ValidPercentEscapes(rest))
        return std::nullopt;

    // With no '/', '?' or '#' the search gives npos and the whole rest is the authority.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (!ValidHost(authority)) return std::nullopt;

    std::string normalized(secure ? "https://" : "http://");
    normalized += rest;
    return normalized;
}

}  // namespace lp

#pragma once
// Checks a URL before it is handed to another program: only absolute http(s) URLs with a host,
// made of plain URL characters (no spaces, controls, quotes or non-ASCII; percent-encode those).
#include <optional>
#include <string>
#include <string_view>

namespace lp {

// The URL with its scheme in lower case, or nullopt if it is not an acceptable web URL.
std::optional<std::string> NormalizeWebUrl(std::string_view url);

}  // namespace lp

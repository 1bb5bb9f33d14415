#pragma once
// JSON text read from outside: content files, stores, journals, peers.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lp {

// How deep arrays and objects may nest in JSON read from outside. What handles a parsed value
// (copies, dumps, comparisons) recurses once per level, so deeper text is refused before it is
// parsed rather than left to overflow the stack.
inline constexpr int kMaxJsonDepth = 256;

// True when no array or object of `text` nests deeper than `maxDepth`; brackets inside strings
// do not count. Linear, no allocation; the text need not be valid JSON.
bool JsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonDepth);
// The message for text that is not: "it nests deeper than 256 levels".
std::string JsonTooDeepReason(int maxDepth = kMaxJsonDepth);

// Parses a content file's JSON text (comments allowed). Every way the text can fail — bad syntax,
// a number too large for a double, nesting deeper than kMaxJsonDepth — is one LoadError "not
// valid JSON: …" naming the file.
nlohmann::json ParseJsonText(std::string_view text, const std::string& file);

}  // namespace lp

/*
 * Guards JSON parsing with a cheap scan: ParseJsonText first counts bracket depth over the raw
 * text, and only text within the limit reaches the recursive structures of the JSON library.
 * Either failure leaves as a LoadError with an empty JSON path.
 */
#include "platform/engine/json_text.h"

#include "platform/engine/load_error.h"

namespace lp {

bool JsonNestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth) return false;
                break;
            case ']':
            case '}':
                // Staying at 0 matters: a negative depth after stray closers would let later text
                // nest past the limit.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

std::string JsonTooDeepReason(int maxDepth) {
    return "it nests deeper than " + std::to_string(maxDepth) + " levels";
}

nlohmann::json ParseJsonText(std::string_view text, const std::string& file) {
    if (!JsonNestingWithin(text)) throw LoadError(file, "", "not valid JSON: " + JsonTooDeepReason());
    try {
        return nlohmann::json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::exception& e) {
        const std::string what = e.what();
        // Drops the library's exception tag before "parse error"; a message without those words is
        // kept whole.
        const size_t cut = what.find("parse error");
        throw LoadError(file, "", "not valid JSON: " + (cut == std::string::npos ? what : what.substr(cut)));
    }
}

}  // namespace lp

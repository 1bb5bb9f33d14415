/*
 * Validates the names that go into tracker data and renders arbitrary text readably for error
 * messages. NameProblem and Quoted both walk their text one UTF-8 sequence at a time with the same
 * decoder, so what one refuses the other shows as escapes. The checks return a reason, empty when
 * the name will do, and leave it to the caller to throw. Nothing here keeps state.
 */
#include "platform/ar/vision/target_data_rules.h"

#include <cmath>
#include <cstdio>

namespace lp::vision::target_data {
namespace {

// Decodes one UTF-8 sequence at `text[i]`; returns its length, or 0 when it is not well formed
// (truncated, overlong, a surrogate, beyond U+10FFFF).
std::size_t Utf8Step(std::string_view text, std::size_t i, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes, which is how
    // overlong forms are caught. C0 80 decodes to 0, below 0x80, and is refused; E2 82 AC decodes
    // to 0x20AC, above 0x800, and passes.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

// Covers DEL and U+0080 to U+009F as well, so tabs and line breaks count as control characters
// too.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string NameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.size() > kMaxNameBytes) return "the name is longer than " + std::to_string(kMaxNameBytes) + " bytes";
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = 0;
        const std::size_t length = Utf8Step(name, i, c);
        if (length == 0) return "the name is not valid UTF-8";
        if (IsControl(c)) return "the name contains a control character";
        i += length;
    }
    return {};
}

std::string DatabaseNameProblem(std::string_view name) {
    if (std::string problem = NameProblem(name); !problem.empty()) return problem;
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return "the name must not be a path";
    return {};
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 60;
    std::string out = "'";
    std::size_t i = 0;
    // The limit counts bytes of input, not output; a four-byte character starting at byte 59 is
    // still copied whole.
    while (i < text.size() && i < kShown) {
        char32_t c = 0;
        std::size_t length = Utf8Step(text, i, c);
        if (length != 0 && !IsControl(c)) {
            out.append(text.substr(i, length));
        } else {
            // One byte at a time, so broken sequences show exactly what is there.
            length = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < length; ++k) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i + k]));
                out += escaped;
            }
        }
        i += length;
    }
    if (i < text.size()) out += "...";
    out += '\'';
    return out;
}

// The finite test is needed beside the sign test because infinity is greater than 0.
bool IsPositiveFinite(float value) { return std::isfinite(value) && value > 0; }

}  // namespace lp::vision::target_data

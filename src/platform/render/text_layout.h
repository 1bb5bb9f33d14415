#pragma once
// Text layout: UTF-8 to placed glyphs in a box, on the CPU. Lines break at explicit newlines
// and, when wrapping, at the last space that keeps the line inside the box's width (a word
// longer than a line breaks between characters). The block of lines sits in the box by the
// alignment; a block taller than the box overflows it rather than losing lines. With a box of
// no size (3D text), the alignment places the block around the origin instead.
// Coordinates are the box's units from its lower-left corner, y up; y of a glyph is its
// baseline. Layout reuses its output's storage, so laying out text again allocates nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/engine/math/vector2.h"
#include "platform/engine/render/text_alignment.h"

namespace lp::render {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the code points of `utf8` to `out`. Each ill-formed sequence (a stray continuation
// byte, a truncated sequence, an overlong form, a surrogate, beyond U+10FFFF) becomes one
// U+FFFD and decoding resumes at the first byte that does not belong to it.
void DecodeUtf8(std::string_view utf8, std::vector<char32_t>& out);

// Font metrics in ems (multiples of the font size): ascender above the baseline, descender
// below it (negative), lineHeight from one baseline to the next.
struct FontMetrics {
    float ascender = 0.8f;
    float descender = -0.2f;
    float lineHeight = 1.2f;
};

// Where layout measures characters, in ems.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual const FontMetrics& metrics() const = 0;
    virtual float Advance(char32_t codePoint) = 0;
    virtual float Kerning(char32_t left, char32_t right) = 0;
};

struct TextStyle {
    float fontSize = 14.f;  // box units per em
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.f;  // times the font's line height
};

struct PlacedGlyph {
    char32_t codePoint = 0;
    uint32_t index = 0;  // of the code point in the text
    float x = 0.f;       // pen position
    float y = 0.f;       // baseline
    float advance = 0.f;
};

struct TextLine {
    uint32_t firstGlyph = 0;
    uint32_t glyphCount = 0;
    uint32_t firstIndex = 0;  // the code point the line starts at
    float x = 0.f;            // where the line starts
    float baseline = 0.f;
    float width = 0.f;  // without trailing spaces
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;  // every code point of every line but newlines and wrapped-at spaces
    std::vector<TextLine> lines;      // at least one
    std::vector<char32_t> codePoints;  // scratch for the UTF-8 form
};

void LayOutText(std::span<const char32_t> text, Vector2 box, const TextStyle& style, TextMetrics& metrics,
                TextLayout& out);
void LayOutText(std::string_view utf8, Vector2 box, const TextStyle& style, TextMetrics& metrics, TextLayout& out);

// The baseline point of a caret standing before code point `index` (after the last one when
// `index` is past the end).
Vector2 CaretPosition(const TextLayout& layout, size_t index);

}  // namespace lp::render

/*
 * Decodes UTF-8 to code points, breaks them into lines and gives each glyph its place in a box.
 * NextLine measures and decides where a line ends; LayOutText walks the same characters to write
 * glyphs from x = 0, then shifts them line by line once the number and widths of the lines are
 * known. CaretPosition reads a finished layout back, so the index it takes counts code points, not
 * bytes.
 */
#include "platform/render/text_layout.h"

#include <limits>

namespace lp::render {

// The lead byte supplies the top bits and each continuation byte shifts in six more: E2 82 AC
// starts as 2, becomes 0x82, then U+20AC.
void DecodeUtf8(std::string_view utf8, std::vector<char32_t>& out) {
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The lead byte gives the length and the range of the second byte, which is where
        // overlong forms, surrogates and code points past U+10FFFF are told apart.
        int length = 0;
        char32_t codePoint = 0;
        uint8_t low = 0x80, high = 0xBF;
        // C0 and C1 are left to the last branch, since they could only encode values below 0x80,
        // which take one byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
            // E0 9F BF would be U+07FF, which fits two bytes; ED A0 80 would be the surrogate
            // U+D800. The four-byte limits below do the same for values under U+10000 and for F4
            // 90, which starts at U+110000.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        size_t next = i + 1;
        bool whole = true;
        for (int k = 1; k < length; ++k, ++next) {
            const auto byte = next < n ? static_cast<uint8_t>(utf8[next]) : uint8_t{0};
            // On failure `next` stays on the byte that did not fit, so it is decoded again as a
            // lead: E2 82 41 gives U+FFFD and then 'A'.
            if (next >= n || byte < low || byte > high) {
                whole = false;
                break;
            }
            // The narrowed range holds for the second byte alone; later ones may be any
            // continuation byte.
            low = 0x80;
            high = 0xBF;
            codePoint = (codePoint << 6) | (byte & 0x3Fu);
        }
        out.push_back(whole ? codePoint : kReplacementCharacter);
        i = next;
    }
}

namespace {

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// A line is text[start, end); the next one starts at `next` (past a newline or the space
// it wrapped at).
struct LineBreak {
    size_t end;
    size_t next;
};

// Adds up kerning and advance until a visible character crosses the edge. With half-em advances,
// no kerning, size 10 and width 20, "ab cd" reaches 20 at 'c' and 25 at 'd', so the result is {2,
// 3}: the line is "ab" and the next starts at 'c'.
LineBreak NextLine(std::span<const char32_t> text, size_t start, float maxWidth, float size, TextMetrics& metrics) {
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    float x = 0.f;
    char32_t previous = 0;
    size_t lastSpace = kNone;
    for (size_t i = start; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\n') return {i, i + 1};
        const float right = x + (metrics.Kerning(previous, c) + metrics.Advance(c)) * size;
        // Spaces may hang past the edge; a character on its own always gets a line.
        if (!IsSpace(c) && right > maxWidth && i > start) {
            // Of a run of spaces only the last is dropped; the earlier ones stay on the line as
            // glyphs.
            if (lastSpace != kNone) return {lastSpace, lastSpace + 1};
            // Nothing is skipped here, and i > start means the next line begins further on, which
            // keeps the loop in LayOutText moving.
            return {i, i};
        }
        if (IsSpace(c)) lastSpace = i;
        x = right;
        previous = c;
    }
    return {text.size(), text.size()};
}

}  // namespace

// Must leave out.codePoints alone: the UTF-8 overload passes that very vector as `text`.
void LayOutText(std::span<const char32_t> text, Vector2 box, const TextStyle& style, TextMetrics& metrics,
                TextLayout& out) {
    out.glyphs.clear();
    out.lines.clear();
    const float size = style.fontSize;
    // A sliver of slack, so text measured to fit exactly is not wrapped by rounding.
    const float maxWidth = style.wrap ? box.x + 1e-4f * size : std::numeric_limits<float>::infinity();

    size_t start = 0;
    for (;;) {
        const LineBreak at = NextLine(text, start, maxWidth, size, metrics);
        TextLine line;
        line.firstGlyph = static_cast<uint32_t>(out.glyphs.size());
        line.firstIndex = static_cast<uint32_t>(start);
        float x = 0.f;
        char32_t previous = 0;
        for (size_t i = start; i < at.end; ++i) {
            const char32_t c = text[i];
            // Follows NextLine's sum, with x and `previous` starting afresh on each line, so the
            // widths agree with the breaks chosen.
            x += metrics.Kerning(previous, c) * size;
            const float advance = metrics.Advance(c) * size;
            out.glyphs.push_back({c, static_cast<uint32_t>(i), x, 0.f, advance});
            x += advance;
            if (!IsSpace(c)) line.width = x;
            previous = c;
        }
        line.glyphCount = static_cast<uint32_t>(out.glyphs.size()) - line.firstGlyph;
        out.lines.push_back(line);
        // Text ending in a newline still gets an empty last line: "a\n" makes two lines. Empty
        // text makes one line without glyphs.
        const bool afterNewline = at.end < text.size() && text[at.end] == U'\n';
        start = at.next;
        if (start >= text.size() && !afterNewline) break;
    }

    const FontMetrics& font = metrics.metrics();
    // Relies on the enum running row by row, left to right: value 5 gives row 1 and column 2,
    // middle right.
    const int row = static_cast<int>(style.alignment) / 3;     // upper, middle, lower
    const int column = static_cast<int>(style.alignment) % 3;  // left, centre, right
    const float pitch = font.lineHeight * size * style.lineSpacing;
    const float blockHeight =
        (font.ascender - font.descender) * size + static_cast<float>(out.lines.size() - 1) * pitch;
    // With ascender 0.8, descender -0.2, line height 1.2, size 10 and two lines, the block is 10 +
    // 12 = 22 tall. In a box 50 high its top is at 50, 36 or 22, and the upper case has baselines
    // at 42 and 30.
    const float top = row == 0 ? box.y : row == 1 ? (box.y + blockHeight) * 0.5f : blockHeight;
    float baseline = top - font.ascender * size;
    for (TextLine& line : out.lines) {
        line.x = column == 0 ? 0.f : column == 1 ? (box.x - line.width) * 0.5f : box.x - line.width;
        line.baseline = baseline;
        for (uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
            out.glyphs[g].x += line.x;
            out.glyphs[g].y = baseline;
        }
        baseline -= pitch;
    }
}

void LayOutText(std::string_view utf8, Vector2 box, const TextStyle& style, TextMetrics& metrics, TextLayout& out) {
    out.codePoints.clear();
    DecodeUtf8(utf8, out.codePoints);
    LayOutText(out.codePoints, box, style, metrics, out);
}

// Takes the last line starting at or before `index`. In "ab cd" wrapped at the space, index 2 has
// no glyph and gives the end of "ab", while index 3 gives the start of the second line. An empty
// line gives its own start.
Vector2 CaretPosition(const TextLayout& layout, size_t index) {
    if (layout.lines.empty()) return {};
    const TextLine* line = &layout.lines.front();
    for (const TextLine& candidate : layout.lines)
        if (candidate.firstIndex <= index) line = &candidate;
    const PlacedGlyph* last = nullptr;
    for (uint32_t g = line->firstGlyph; g < line->firstGlyph + line->glyphCount; ++g) {
        const PlacedGlyph& glyph = layout.glyphs[g];
        if (glyph.index >= index) return {glyph.x, line->baseline};
        last = &glyph;
    }
    return last ? Vector2{last->x + last->advance, line->baseline} : Vector2{line->x, line->baseline};
}

}  // namespace lp::render

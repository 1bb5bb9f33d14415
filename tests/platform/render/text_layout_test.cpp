/*
 * Checks text layout, caret placement and UTF-8 decoding against numbers that can be worked out by
 * hand. FixedMetrics takes the place of a font, with equal widths; at the size 10 that Style sets,
 * LayOutText turns them into glyph positions and line ranges in a TextLayout, which the tests then
 * read. Tables of cases drive the wrapping, alignment and decoding tests. y grows upwards from the
 * bottom of the box, so later lines have smaller baselines.
 */
#include "platform/render/text_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace lp::render {
namespace {

// Every character half an em wide, "AV" kerned together by a tenth of an em.
class FixedMetrics : public TextMetrics {
public:
    const FontMetrics& metrics() const override { return font_; }
    float Advance(char32_t) override { return 0.5f; }
    float Kerning(char32_t left, char32_t right) override { return left == U'A' && right == U'V' ? -0.1f : 0.f; }

private:
    // Ascender, descender and line height in ems; the descender is negative because it lies below
    // the baseline.
    FontMetrics font_{0.8f, -0.2f, 1.2f};
};

// Size 10: a character is 5 units wide, ascender 8, descender 2, lines 12 apart.
TextStyle Style(TextAlignment alignment = TextAlignment::UpperLeft, bool wrap = true) {
    return {10.f, alignment, wrap, 1.f};
}

// Rebuilds each line's text from its glyph range, so the results show which spaces kept a glyph
// and which were swallowed by a break.
std::vector<std::u32string> LineTexts(const TextLayout& layout) {
    std::vector<std::u32string> lines;
    for (const TextLine& line : layout.lines) {
        std::u32string text;
        for (uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g)
            text += layout.glyphs[g].codePoint;
        lines.push_back(text);
    }
    return lines;
}

struct WrapCase {
    const char* what;
    const char* text;
    float width;
    bool wrap;
    std::vector<std::u32string> lines;
};

class TextLayoutWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextLayoutWrapTest, BreaksLinesWhereExpected) {
    const WrapCase& c = GetParam();
    FixedMetrics metrics;
    TextLayout layout;
    LayOutText(c.text, {c.width, 100.f}, Style(TextAlignment::UpperLeft, c.wrap), metrics, layout);
    EXPECT_EQ(LineTexts(layout), c.lines);
    for (const TextLine& line : layout.lines) {
        // Lines of one character are let off, since a character wider than the box still gets a
        // line, and unwrapped lines may run past the edge. The 1e-3 allows for float rounding.
        if (c.wrap && line.glyphCount > 1) {
            EXPECT_LE(line.width, c.width + 1e-3f) << "a line of several characters fits";
        }
    }
}

// With 5 units to a character, "ab cd ef" in 30 has room for "ab cd" (25) and the space after it,
// but "e" would reach 35, so the line breaks at that space, which leaves no glyph. In "abcd  ef"
// the break takes one of the two spaces and the other hangs past 20. "a bcdefgh" breaks after "a"
// first, then cuts the seven-letter word into four and three.
INSTANTIATE_TEST_SUITE_P(TextLayout, TextLayoutWrapTest, ::testing::Values(
    WrapCase{"fits on one line", "ab cd", 100.f, true, {U"ab cd"}},
    WrapCase{"fits exactly", "ab cd", 25.f, true, {U"ab cd"}},
    WrapCase{"breaks at the last space that fits", "ab cd ef", 30.f, true, {U"ab cd", U"ef"}},
    WrapCase{"spaces hang past the edge", "abcd  ef", 20.f, true, {U"abcd ", U"ef"}},
    WrapCase{"a long word breaks between characters", "abcdefgh", 20.f, true, {U"abcd", U"efgh"}},
    WrapCase{"a long word after a short one starts its own line", "a bcdefgh", 20.f, true, {U"a", U"bcde", U"fgh"}},
    WrapCase{"no room still gives each character a line", "abc", 0.f, true, {U"a", U"b", U"c"}},
    WrapCase{"explicit newlines", "ab\ncd", 100.f, true, {U"ab", U"cd"}},
    WrapCase{"a blank line between newlines", "ab\n\ncd", 100.f, true, {U"ab", U"", U"cd"}},
    WrapCase{"a final newline starts an empty line", "ab\n", 100.f, true, {U"ab", U""}},
    WrapCase{"empty text is one empty line", "", 100.f, true, {U""}},
    WrapCase{"without wrapping only newlines break", "ab cd ef\ngh", 10.f, false, {U"ab cd ef", U"gh"}},
    WrapCase{"multi-byte characters count as one each", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80", 20.f, true,
             {U"\u00E9t\u00E9", U"\u20AC\U0001F600"}}), test::CaseName());

struct AlignCase {
    const char* what;
    TextAlignment alignment;
    float x;
    float baseline;
};

class TextLayoutAlignTest : public ::testing::TestWithParam<AlignCase> {};

// Two lines of 10 units ("ab", "cd") in a 22 x 60 box: the block is 8 + 2 + 12 = 22 tall.
TEST_P(TextLayoutAlignTest, PlacesTheBlockInTheBox) {
    const AlignCase& c = GetParam();
    FixedMetrics metrics;
    TextLayout layout;
    LayOutText("ab cd", {22.f, 60.f}, Style(c.alignment), metrics, layout);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_FLOAT_EQ(layout.glyphs[0].x, c.x);
    EXPECT_FLOAT_EQ(layout.glyphs[0].y, c.baseline);
    EXPECT_FLOAT_EQ(layout.lines[1].x, c.x) << "both lines are as wide";
    EXPECT_FLOAT_EQ(layout.lines[1].baseline, c.baseline - 12.f);
}

// Across, 22 - 10 leaves 12 units: none, half or all of it goes to the left. Down, the upper
// baseline is 60 - 8 = 52 and the block leaves 60 - 22 = 38 free, so middle is 52 - 19 = 33 and
// lower is 52 - 38 = 14.
INSTANTIATE_TEST_SUITE_P(TextLayout, TextLayoutAlignTest, ::testing::Values(
    AlignCase{"upper left", TextAlignment::UpperLeft, 0.f, 52.f},
    AlignCase{"upper centre", TextAlignment::UpperCenter, 6.f, 52.f},
    AlignCase{"upper right", TextAlignment::UpperRight, 12.f, 52.f},
    AlignCase{"middle left", TextAlignment::MiddleLeft, 0.f, 33.f},
    AlignCase{"middle centre", TextAlignment::MiddleCenter, 6.f, 33.f},
    AlignCase{"middle right", TextAlignment::MiddleRight, 12.f, 33.f},
    AlignCase{"lower left", TextAlignment::LowerLeft, 0.f, 14.f},
    AlignCase{"lower centre", TextAlignment::LowerCenter, 6.f, 14.f},
    AlignCase{"lower right", TextAlignment::LowerRight, 12.f, 14.f}), test::CaseName());

TEST(TextLayoutTest, AlignsLinesByTheirInkNotTheirTrailingSpaces) {
    FixedMetrics metrics;
    TextLayout layout;
    LayOutText("abcd  ef", {20.f, 40.f}, Style(TextAlignment::UpperRight), metrics, layout);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_FLOAT_EQ(layout.lines[0].width, 20.f);
    EXPECT_FLOAT_EQ(layout.lines[0].x, 0.f);
    EXPECT_FLOAT_EQ(layout.lines[1].x, 10.f);
}

TEST(TextLayoutTest, AnEmptyBoxPlacesTheBlockAroundTheOrigin) {
    FixedMetrics metrics;
    TextLayout layout;
    const std::pair<TextAlignment, Vector2> cases[] = {{TextAlignment::UpperLeft, {0.f, -8.f}},
                                                       {TextAlignment::MiddleCenter, {-5.f, -3.f}},
                                                       {TextAlignment::LowerRight, {-10.f, 2.f}}};
    for (const auto& [alignment, start] : cases) {
        // Wrapping is off because a box of no width would otherwise put "a" and "b" on separate
        // lines. The single line makes a block 10 tall: centred, its top is at 5 and its baseline
        // at 5 - 8 = -3; at the bottom, the descender lifts the baseline to 2.
        LayOutText("ab", {}, Style(alignment, false), metrics, layout);
        EXPECT_FLOAT_EQ(layout.glyphs[0].x, start.x) << static_cast<int>(alignment);
        EXPECT_FLOAT_EQ(layout.glyphs[0].y, start.y) << static_cast<int>(alignment);
    }
}

TEST(TextLayoutTest, KernsPairsAndScalesLineSpacing) {
    FixedMetrics metrics;
    TextLayout layout;
    TextStyle style = Style();
    style.lineSpacing = 2.f;
    LayOutText("AV\nA", {100.f, 100.f}, style, metrics, layout);
    // Kerning is per ordered pair and in ems, so -0.1 at size 10 pulls V back by 1 unit.
    EXPECT_FLOAT_EQ(layout.glyphs[1].x, 4.f) << "5 for A, less 1 of kerning";
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_FLOAT_EQ(layout.lines[0].baseline - layout.lines[1].baseline, 24.f);
}

TEST(TextLayoutTest, CaretStandsBeforeItsCharacter) {
    FixedMetrics metrics;
    TextLayout layout;
    LayOutText("ab cd", {12.f, 100.f}, Style(), metrics, layout);  // "ab" / "cd"
    const float first = layout.lines[0].baseline, second = layout.lines[1].baseline;
    // Indices count characters of the text, not glyphs: the space at the break is index 2 and puts
    // the caret at the end of the first line, while 3 is "c" on the second. An index past the end,
    // like 99, gives the same place as 5.
    const std::pair<size_t, Vector2> cases[] = {
        {0, {0.f, first}}, {1, {5.f, first}}, {2, {10.f, first}}, {3, {0.f, second}}, {4, {5.f, second}},
        {5, {10.f, second}}, {99, {10.f, second}}};
    for (const auto& [index, at] : cases) {
        const Vector2 caret = CaretPosition(layout, index);
        EXPECT_FLOAT_EQ(caret.x, at.x) << index;
        EXPECT_FLOAT_EQ(caret.y, at.y) << index;
    }
    LayOutText("", {12.f, 100.f}, Style(TextAlignment::UpperCenter), metrics, layout);
    EXPECT_FLOAT_EQ(CaretPosition(layout, 0).x, 6.f) << "an empty line's caret sits where its text would start";
}

TEST(TextLayoutTest, LayingOutAgainReusesItsStorage) {
    FixedMetrics metrics;
    TextLayout layout;
    LayOutText("some words\nand more", {30.f, 100.f}, Style(), metrics, layout);
    const PlacedGlyph* glyphs = layout.glyphs.data();
    const TextLine* lines = layout.lines.data();
    // The same text and box need no more room than before, so equal pointers show that the vectors
    // kept their buffers.
    LayOutText("some words\nand more", {30.f, 100.f}, Style(), metrics, layout);
    EXPECT_EQ(layout.glyphs.data(), glyphs);
    EXPECT_EQ(layout.lines.data(), lines);
}

struct Utf8Case {
    const char* what;
    std::string bytes;
    std::u32string codePoints;
};

class Utf8DecodeTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8DecodeTest, DecodesOrReplaces) {
    const Utf8Case& c = GetParam();
    std::vector<char32_t> out;
    DecodeUtf8(c.bytes, out);
    EXPECT_EQ(std::u32string(out.begin(), out.end()), c.codePoints);
}

// A sequence that starts well and is cut short becomes one U+FFFD, as with E2 82. Bytes that
// cannot belong together become one each: 80 may not follow E0, so E0 80 AF gives three. Literals
// like "\x80" "a" are split because the hex escape would otherwise take in the "a". The zero byte
// case passes its length, as a plain literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(TextLayout, Utf8DecodeTest, ::testing::Values(
    Utf8Case{"ascii", "Az", U"Az"},
    Utf8Case{"two bytes", "\xC3\xA9", U"\u00E9"},
    Utf8Case{"three bytes", "\xE2\x82\xAC", U"\u20AC"},
    Utf8Case{"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
    Utf8Case{"a stray continuation byte", "\x80" "a", U"\uFFFDa"},
    Utf8Case{"a byte that never starts a character", "\xFF" "a", U"\uFFFDa"},
    Utf8Case{"a sequence cut off at the end", "a\xE2\x82", U"a\uFFFD"},
    Utf8Case{"a sequence cut off by a letter", "\xE2\x82" "b", U"\uFFFDb"},
    Utf8Case{"an overlong two byte form", "\xC0\xAF", U"\uFFFD\uFFFD"},
    Utf8Case{"an overlong three byte form", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
    Utf8Case{"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    Utf8Case{"past the last code point", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    Utf8Case{"the last code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    Utf8Case{"a zero byte is a character", std::string("a\0b", 3), std::u32string(U"a\0b", 3)}), test::CaseName());

TEST(TextLayoutTest, InvalidBytesLayOutAsReplacementCharacters) {
    FixedMetrics metrics;
    TextLayout layout;
    LayOutText("a\xFF" "b", {100.f, 100.f}, Style(), metrics, layout);
    ASSERT_EQ(layout.glyphs.size(), 3u);
    EXPECT_EQ(layout.glyphs[1].codePoint, kReplacementCharacter);
    // The replacement character takes one ordinary width, 5 units, so "b" starts at 10.
    EXPECT_FLOAT_EQ(layout.glyphs[2].x, 10.f);
}

}  // namespace
}  // namespace lp::render

/*
 * Checks a cache of glyph bitmaps packed into one page of a byte a pixel, mostly through the
 * counters the atlas keeps: rasterised() for bitmaps made, generation() for changes to the pixels,
 * resets() for the times the page was emptied. Tests ask for glyphs, then compare those counters
 * or the bytes inside the returned rectangles. Font measures, the rounding of pixel sizes and a
 * font that fails to load are covered too.
 */
#include "platform/render/glyph_atlas.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/runtime.h"
#include "platform/engine/services/log.h"
#include "support/temp_content.h"

namespace lp::render {
namespace {

// The sum of the atlas's coverage inside a glyph's bitmap.
long Ink(const GlyphAtlas& atlas, const AtlasGlyph& glyph) {
    long sum = 0;
    for (int y = glyph.y; y < glyph.y + glyph.height; ++y)
        for (int x = glyph.x; x < glyph.x + glyph.width; ++x) sum += atlas.pixels()[static_cast<size_t>(y * atlas.width() + x)];
    return sum;
}

// Copies row by row inside the glyph's rectangle, so the result does not depend on the page's size
// and can be compared before and after the page grows.
std::vector<uint8_t> Copy(const GlyphAtlas& atlas, const AtlasGlyph& glyph) {
    std::vector<uint8_t> out;
    for (int y = glyph.y; y < glyph.y + glyph.height; ++y)
        for (int x = glyph.x; x < glyph.x + glyph.width; ++x) out.push_back(atlas.pixels()[static_cast<size_t>(y * atlas.width() + x)]);
    return out;
}

TEST(GlyphAtlasTest, RasterisesAGlyphOncePerSize) {
    GlyphAtlas atlas;
    ASSERT_TRUE(atlas.hasFont());
    const AtlasGlyph a = atlas.Glyph(U'A', 20);
    const uint64_t generation = atlas.generation();
    EXPECT_EQ(atlas.rasterised(), 1u);
    EXPECT_GT(Ink(atlas, a), 0) << "its bitmap is in the page";

    const AtlasGlyph again = atlas.Glyph(U'A', 20);
    EXPECT_EQ(atlas.rasterised(), 1u);
    EXPECT_EQ(atlas.generation(), generation) << "nothing changed";
    EXPECT_EQ(again.x, a.x);
    EXPECT_EQ(again.y, a.y);

    const AtlasGlyph big = atlas.Glyph(U'A', 40);
    EXPECT_EQ(atlas.rasterised(), 2u) << "another size is another bitmap";
    EXPECT_GT(atlas.generation(), generation);
    EXPECT_GT(big.height, a.height);

    // Read anew, because the size 40 bitmap above has just moved the generation.
    const uint64_t beforeSpace = atlas.generation();
    const AtlasGlyph space = atlas.Glyph(U' ', 20);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(atlas.generation(), beforeSpace) << "a glyph with no ink changes no pixel";
}

TEST(GlyphAtlasTest, GlyphsDoNotTouchEachOther) {
    GlyphAtlas atlas;
    const AtlasGlyph first = atlas.Glyph(U'M', 24);
    const AtlasGlyph second = atlas.Glyph(U'W', 24);
    // The + 1 asks for an empty column between the two: a glyph at x 0 and 20 wide lets the next
    // start at 21 at the earliest. Being apart on one axis is enough.
    const bool apartSideways = second.x >= first.x + first.width + 1 || first.x >= second.x + second.width + 1;
    const bool apartUpright = second.y >= first.y + first.height + 1 || first.y >= second.y + second.height + 1;
    EXPECT_TRUE(apartSideways || apartUpright);
    const std::vector<uint8_t> before = Copy(atlas, first);
    atlas.Glyph(U'X', 24);
    EXPECT_EQ(Copy(atlas, first), before);
}

TEST(GlyphAtlasTest, MeasuresInEmsFromTheFont) {
    GlyphAtlas atlas;
    EXPECT_GT(atlas.metrics().ascender, 0.f);
    EXPECT_LT(atlas.metrics().descender, 0.f);
    // The descender is negative, so subtracting it adds its depth: 0.9 and -0.2 would make 1.1.
    // The 1e-3 absorbs float rounding.
    EXPECT_GT(atlas.metrics().lineHeight, atlas.metrics().ascender - atlas.metrics().descender - 1e-3f);
    EXPECT_GT(atlas.Advance(U'W'), atlas.Advance(U'i'));
    EXPECT_GT(atlas.Advance(U'W'), 0.5f);
    EXPECT_LT(atlas.Advance(U'W'), 1.5f);
    EXPECT_LT(atlas.Kerning(U'A', U'V'), 0.f) << "a classic kerned pair";
    EXPECT_EQ(atlas.Kerning(U'l', U'l'), 0.f);
    EXPECT_GT(atlas.Advance(kReplacementCharacter), 0.f);
}

TEST(GlyphAtlasTest, PixelSizesFallIntoBuckets) {
    // Sizes round up to a bucket and are held between 4 and 256. The steps widen with size: 14.2
    // gives 15, 25 gives 26, 100 gives 104 and 200 gives 208.
    const std::pair<float, int> cases[] = {{-3.f, 4}, {0.f, 4}, {2.5f, 4}, {14.f, 14}, {14.2f, 15}, {24.f, 24},
                                           {25.f, 26}, {48.f, 48}, {100.f, 104}, {200.f, 208}, {1000.f, 256}};
    for (const auto& [pixels, bucket] : cases) EXPECT_EQ(GlyphAtlas::PixelSizeFor(pixels), bucket) << pixels;
}

TEST(GlyphAtlasTest, GrowsKeepingItsGlyphsThenStartsAfreshWhenFull) {
    GlyphAtlas atlas;
    const AtlasGlyph first = atlas.Glyph(U'A', 20);
    const std::vector<uint8_t> firstPixels = Copy(atlas, first);
    // Successive code points at the largest bucket ask for a new glyph each time and use up the
    // page in few requests.
    char32_t next = U'B';
    while (atlas.height() == GlyphAtlas::kInitialHeight) atlas.Glyph(next++, 256);
    EXPECT_EQ(atlas.pixels().size(), static_cast<size_t>(atlas.width() * atlas.height()));
    EXPECT_EQ(Copy(atlas, first), firstPixels) << "growing moves no glyph";
    EXPECT_EQ(atlas.resets(), 0u);

    while (atlas.resets() == 0 && next < 0x3000) atlas.Glyph(next++, 256);
    // The loop above also ends at 0x3000, so an atlas that never starts afresh fails here instead
    // of looping on.
    ASSERT_EQ(atlas.resets(), 1u);
    EXPECT_EQ(atlas.height(), GlyphAtlas::kMaxHeight);
    // Taken after the reset, so the one extra bitmap below can only be the 'A' that the reset
    // dropped.
    const uint64_t rasterised = atlas.rasterised();
    const AtlasGlyph again = atlas.Glyph(U'A', 20);
    EXPECT_EQ(atlas.rasterised(), rasterised + 1) << "emptied glyphs are rasterised again";
    EXPECT_GT(Ink(atlas, again), 0);
}

TEST(GlyphAtlasTest, AFontThatDoesNotLoadWarnsOnceAndDrawsNothing) {
    test::TempContent content;
    content.Write("broken.ttf", "not a font");
    // The runtime is made before the atlas, so its log is there to receive the warning given while
    // the font loads.
    Runtime runtime(RuntimeOptions{content.root(), content.data()});
    const std::string path = (content.root() / "broken.ttf").string();
    GlyphAtlas atlas(path);
    EXPECT_FALSE(atlas.hasFont());
    int warnings = 0;
    for (const LogLine& line : runtime.log().Lines())
        if (line.level == LogLevel::Warning && line.text.find(path) != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(atlas.Advance(U'A'), 0.f);
    EXPECT_EQ(atlas.Glyph(U'A', 20).width, 0);
    EXPECT_EQ(atlas.generation(), 0u);
}

}  // namespace
}  // namespace lp::render

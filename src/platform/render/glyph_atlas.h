#pragma once
// GlyphAtlas: the glyphs of one font, rasterised by FreeType on first use into one R8 page of
// coverage (top row first) that the renderer uploads whenever generation() moves. In texture
// coordinates v counts rows in pixels() order: v = row / height().
//
// Layout measures in ems from the font's unhinted outlines, so text lays out the same at every
// raster size. Bitmaps are cached per raster size: a bucket of the pixel size the text covers
// on screen, so world-space text seen close up stays crisp without a bitmap per distance.
//
// One page, so all of a draw list's text is one texture and batches with itself. When it is
// full it grows downwards (twice as tall, up to kMaxHeight), which leaves every placed glyph
// where it was; full at that size, it is emptied and refills with what is asked for next
// (resets() counts that: glyphs handed out before are gone, so a draw list being built is
// built again).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/text_layout.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace lp::render {

struct AtlasGlyph {
    int x = 0, y = 0;           // the bitmap's top-left pixel in the page
    int width = 0, height = 0;  // 0 for glyphs with no ink (spaces)
    int left = 0, top = 0;      // from the pen position to the bitmap's top-left, pixels, y up
};

class GlyphAtlas : public TextMetrics {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr int kWidth = 1024;
    static constexpr int kInitialHeight = 256;
    static constexpr int kMaxHeight = 4096;
    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 256;

    // A font that does not load gives one warning naming the file; the atlas then measures and
    // draws nothing.
    explicit GlyphAtlas(const std::string& fontPath = kDefaultFont);
    ~GlyphAtlas() override;
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    bool hasFont() const { return face_ != nullptr; }

    const FontMetrics& metrics() const override { return metrics_; }
    float Advance(char32_t codePoint) override;
    float Kerning(char32_t left, char32_t right) override;

    // The raster size for text `pixels` tall on screen: whole pixels up to 24, coarser steps
    // (an eighth of the size, rounded to a power of two) above, clamped to the limits.
    static int PixelSizeFor(float pixels);
    // The glyph at `pixelSize` (normally from PixelSizeFor), rasterised and placed on first use.
    AtlasGlyph Glyph(char32_t codePoint, int pixelSize);

    int width() const { return kWidth; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // R8, top row first
    uint64_t generation() const { return generation_; }             // bumps when pixels change
    uint64_t rasterised() const { return rasterised_; }              // glyph bitmaps made so far
    uint64_t resets() const { return resets_; }

private:
    struct Outline {
        uint32_t index = 0;  // the font's glyph
        float advance = 0.f;  // ems
    };
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    const Outline& OutlineOf(char32_t codePoint);
    // Finds room for a width x height bitmap, on a shelf about shelfHeight tall.
    bool Place(int width, int height, int shelfHeight, int& x, int& y);
    void Empty();

    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    int unitsPerEm_ = 1;
    bool kerning_ = false;
    int rasterSize_ = 0;  // the size the face is set to
    FontMetrics metrics_;
    std::unordered_map<char32_t, Outline> outlines_;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs_;  // by pixel size << 32 | code point
    std::vector<Shelf> shelves_;
    std::vector<uint8_t> pixels_;
    int height_ = kInitialHeight;
    uint64_t generation_ = 0;
    uint64_t rasterised_ = 0;
    uint64_t resets_ = 0;
};

}  // namespace lp::render

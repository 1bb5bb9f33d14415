/*
 * Answers two kinds of question about one FreeType face: measurements in ems, cached per code
 * point, and bitmaps, cached per code point and pixel size. A bitmap is rendered on first request,
 * given room on a shelf (a horizontal strip of the page) and copied in. The requests share the
 * face's current size and its single glyph slot, so each bitmap is copied out before the next is
 * loaded. When no shelf can take a glyph, the page is wiped and that glyph becomes its first.
 */
#include "platform/render/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "platform/engine/current.h"
#include "platform/engine/services/log.h"

namespace lp::render {

namespace {

constexpr int kPadding = 1;  // empty pixels between glyphs, so filtering never reaches a neighbour

void Warn(const std::string& text) {
    if (HasRuntime())
        LogWarning(text);
    else
        std::cerr << "warning: " << text << '\n';
}

// The size sits above the 32 bits of the code point, so no two pairs collide: size 16 and 'A' (65)
// give 16 * 2^32 + 65.
uint64_t KeyOf(char32_t codePoint, int pixelSize) {
    return static_cast<uint64_t>(pixelSize) << 32 | static_cast<uint64_t>(codePoint);
}

}  // namespace

// The page is allocated before the font is tried, so pixels() matches width() and height() even
// when loading fails.
GlyphAtlas::GlyphAtlas(const std::string& fontPath) : pixels_(static_cast<size_t>(kWidth) * kInitialHeight, 0) {
    if (const FT_Error error = FT_Init_FreeType(&library_)) {
        Warn("FreeType did not start (error " + std::to_string(error) + "): no text is drawn");
        library_ = nullptr;
        return;
    }
    if (const FT_Error error = FT_New_Face(library_, fontPath.c_str(), 0, &face_)) {
        Warn("could not load the font " + fontPath + " (FreeType error " + std::to_string(error) +
             "): no text is drawn");
        face_ = nullptr;
        return;
    }
    // Every em conversion divides by this, so a face reporting 0 must not get through.
    unitsPerEm_ = std::max<int>(face_->units_per_EM, 1);
    kerning_ = FT_HAS_KERNING(face_);
    const auto em = static_cast<float>(unitsPerEm_);
    // The descender normally lies below the baseline and is negative, which is why Glyph subtracts
    // it to get the full height.
    metrics_ = {static_cast<float>(face_->ascender) / em, static_cast<float>(face_->descender) / em,
                static_cast<float>(face_->height) / em};
}

GlyphAtlas::~GlyphAtlas() {
    // The face goes first, because closing the library also destroys the faces still open in it.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

// Results are cached even when the font lacks the character or no font loaded; in the latter case
// index and advance stay 0. The reference survives later insertions, as unordered_map does not
// move its elements.
const GlyphAtlas::Outline& GlyphAtlas::OutlineOf(char32_t codePoint) {
    if (const auto found = outlines_.find(codePoint); found != outlines_.end()) return found->second;
    Outline outline;
    if (face_) {
        outline.index = FT_Get_Char_Index(face_, codePoint);  // 0: the font's missing-glyph box
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face_, outline.index, FT_LOAD_NO_SCALE, &advance) == 0)
            outline.advance = static_cast<float>(advance) / static_cast<float>(unitsPerEm_);
    }
    return outlines_.emplace(codePoint, outline).first->second;
}

float GlyphAtlas::Advance(char32_t codePoint) { return OutlineOf(codePoint).advance; }

float GlyphAtlas::Kerning(char32_t left, char32_t right) {
    // A left of 0 means there is no previous character. kerning_ is only true with a loaded face,
    // so this also guards the call below.
    if (!kerning_ || left == 0) return 0.f;
    FT_Vector delta{};
    if (FT_Get_Kerning(face_, OutlineOf(left).index, OutlineOf(right).index, FT_KERNING_UNSCALED, &delta) != 0)
        return 0.f;
    return static_cast<float>(delta.x) / static_cast<float>(unitsPerEm_);
}

int GlyphAtlas::PixelSizeFor(float pixels) {
    // Written as a negated test so that NaN lands here too, instead of reaching the cast to int.
    if (!(pixels > kMinPixelSize)) return kMinPixelSize;
    if (pixels >= kMaxPixelSize) return kMaxPixelSize;
    // Slack for sizes that are whole numbers but for rounding.
    const int whole = static_cast<int>(std::ceil(pixels - 0.01f));
    if (whole <= 24) return whole;
    // For 100, whole / 8 is 12, so step stops at 8 and the size rounds up to 104. For 25 the step
    // is 2, giving 26.
    int step = 1;
    while (step * 2 <= whole / 8) step *= 2;
    return std::min((whole + step - 1) / step * step, kMaxPixelSize);
}

AtlasGlyph GlyphAtlas::Glyph(char32_t codePoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const uint64_t key = KeyOf(codePoint, pixelSize);
    if (const auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;

    AtlasGlyph glyph;
    const uint32_t index = OutlineOf(codePoint).index;
    // Setting the size is skipped when the face already has it. The width of 0 tells FreeType to
    // use the height for both.
    if (face_ && (rasterSize_ == pixelSize || FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) == 0)) {
        rasterSize_ = pixelSize;
        // Light hinting sharpens horizontal stems only, so the bitmaps keep the outlines' widths.
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            const FT_GlyphSlot slot = face_->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            ++rasterised_;
            const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
            // Based on the font's line height rather than this glyph's, so glyphs of one size
            // share shelves. An ascender of 0.93 and a descender of -0.24 at size 20 give 23.4,
            // rounded up to 24, plus 2.
            const int shelf = static_cast<int>(std::ceil((metrics_.ascender - metrics_.descender) * pixelSize)) + 2;
            int x = 0, y = 0;
            if (w > 0 && h > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                if (!Place(w + kPadding, h + kPadding, shelf, x, y)) {
                    Empty();
                    Place(w + kPadding, h + kPadding, shelf, x, y);
                }
                for (int row = 0; row < h; ++row) {
                    // A negative pitch means the rows are stored bottom up, so row 0 of a 10-row
                    // bitmap is read from row 9.
                    const int from = bitmap.pitch >= 0 ? row : h - 1 - row;
                    const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(from) * std::abs(bitmap.pitch);
                    std::copy(source, source + w, pixels_.begin() + static_cast<ptrdiff_t>(y + row) * kWidth + x);
                }
                glyph.x = x;
                glyph.y = y;
                glyph.width = w;
                glyph.height = h;
                ++generation_;
            }
        }
    }
    // Stored after any call to Empty, which would have wiped it. Blank and failed glyphs are
    // stored too, so they are not loaded again.
    glyphs_.emplace(key, glyph);
    return glyph;
}

// Takes the first shelf that fits, else opens a new one below. With a shelfHeight of 26, shelves
// up to 32 tall are accepted.
bool GlyphAtlas::Place(int width, int height, int shelfHeight, int& x, int& y) {
    shelfHeight = std::max(shelfHeight, height);
    for (Shelf& shelf : shelves_) {
        // A shelf of about this glyph's size, not one much taller that it would waste.
        if (height <= shelf.height && shelf.height <= shelfHeight + shelfHeight / 4 && shelf.x + width <= kWidth) {
            x = shelf.x;
            y = shelf.y;
            shelf.x += width;
            return true;
        }
    }
    if (width > kWidth) return false;
    // Shelves are only ever added at the bottom, so the last one marks where free space begins.
    const int bottom = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
    while (bottom + shelfHeight > height_) {
        if (height_ >= kMaxHeight) return false;
        height_ *= 2;
        pixels_.resize(static_cast<size_t>(kWidth) * static_cast<size_t>(height_), 0);  // new rows below: no glyph moves
    }
    shelves_.push_back({bottom, shelfHeight, width});
    x = 0;
    y = bottom;
    return true;
}

// Keeps the page's grown height and the cached outlines, which do not depend on the page.
void GlyphAtlas::Empty() {
    glyphs_.clear();
    shelves_.clear();
    std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
    ++resets_;
    ++generation_;
}

}  // namespace lp::render

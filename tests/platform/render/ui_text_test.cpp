/*
 * Checks how text and input fields become quads: glyph placement and wrapping, texture rectangles
 * that still fit after the atlas grows, and the caret, placeholder and password mark. Run() splits
 * the build's output into glyph quads and plain untextured ones, which lets the tests tell
 * characters from a caret or a background. InkUnder() then ties a quad to the pixels in the atlas,
 * so a quad in the right place with a wrong texture rectangle is noticed too.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/engine/services/time.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/render/ui_builder.h"
#include "platform/render/ui_scene.h"
#include "support/case_name.h"

namespace lp::render {
namespace {

using test::DrawnQuad;
using test::Sized;

class UiTextTest : public test::UiScene {
protected:
    // The glyph quads and the plain ones, of a list that has at most one run of each.
    std::vector<DrawnQuad> Run(bool glyphs) const {
        // Returns the first command that matches. Textured images are passed over, as they are
        // neither glyphs nor plain.
        for (size_t i = 0; i < list.commands.size(); ++i)
            if (list.commands[i].glyphs == glyphs && !list.commands[i].texture) return Quads(static_cast<int>(i));
        // Empty when there is no such command, so a test can expect a size of 0 for a caret that
        // is not shown.
        return {};
    }
};

TEST_F(UiTextTest, TextDrawsItsGlyphsFromTheAtlasInItsBoxAndColour) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* text = Add<Text>("Label", canvas, Sized(120, 80));  // (40, 10) - (160, 90)
    text->text = "Once upon a time there was a star";
    text->fontSize = 20;
    text->color = {0.2f, 0.4f, 1.f, 1.f};
    Overlay();
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_TRUE(list.commands[0].glyphs);
    const auto glyphs = Quads(0);
    EXPECT_EQ(glyphs.size(), std::string("Onceuponatimetherewasastar").size()) << "a quad per visible character";
    // Holds the quads' lower edges in steps of 10 pixels, because letters on one line do not end
    // at the same height: edges at 43 and 38 both count as 4.
    std::set<float> baselines;
    for (const DrawnQuad& quad : glyphs) {
        // The two pixels of slack let a glyph's quad reach slightly past the edge it is aligned
        // to.
        EXPECT_GE(quad.at.min.x, 40.f - 2.f);
        EXPECT_LE(quad.at.max.x, 160.f + 2.f) << "wrapped inside the box";
        EXPECT_LE(quad.at.max.y, 90.f);
        EXPECT_EQ(quad.colour, ToColor32(text->color));
        EXPECT_GT(InkUnder(quad), 0) << "its texture rectangle holds its bitmap";
        baselines.insert(std::round(quad.at.min.y / 10.f));
    }
    EXPECT_GE(baselines.size(), 3u) << "several lines";
}

TEST_F(UiTextTest, GlyphsWrittenBeforeTheAtlasGrewStillFindTheirBitmaps) {
    GameObject* canvas = MakeCanvas("Canvas");
    // Far bigger than the screen, so there is room for all 26 letters at this size.
    auto* text = Add<Text>("Big", canvas, Sized(4000, 4000));
    text->fontSize = 200;  // far more than the first page holds
    text->text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int startHeight = builder.atlas().height();
    Overlay();
    // Without growth the checks below would prove nothing, so the test stops here. A v coordinate
    // is a row divided by the page height: if the height doubles, v has to halve to stay on the
    // same row.
    ASSERT_GT(builder.atlas().height(), startHeight);
    const auto glyphs = Run(true);
    ASSERT_EQ(glyphs.size(), 26u);
    // Atlas pixels per unit of font size. If the atlas rasterised at 100 for a font of 200, the
    // ratio would be 0.5 and a quad 140 high would stand for 70 rows.
    const float pixelsPerUnit = static_cast<float>(GlyphAtlas::PixelSizeFor(200.f)) / 200.f;
    for (const DrawnQuad& quad : glyphs) {
        // The texture rectangle is as many atlas rows as the bitmap it stands for.
        EXPECT_NEAR(quad.uv.size().y * static_cast<float>(builder.atlas().height()), quad.at.size().y * pixelsPerUnit, 0.01f);
        EXPECT_GT(InkUnder(quad), 0);
    }
}

// The height in the texture stands for the bitmap's size, which can be compared only while the
// page height is the same in both builds.
TEST_F(UiTextTest, TextScaledUpOnScreenIsRasterisedLarger) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* text = Add<Text>("Title", canvas, Sized(200, 100));
    text->text = "A";
    text->fontSize = 12;
    Overlay();
    const float small = Run(true).at(0).uv.size().y;
    text->transform()->localScale = {4.f, 4.f, 1.f};
    Overlay();
    const float large = Run(true).at(0).uv.size().y;
    // Four times the scale should give about four times the rows. Asking for three leaves room for
    // rounding and for the sizes the atlas chooses.
    EXPECT_GT(large, 3.f * small) << "crisp when grown, not a stretched small bitmap";
}

struct CaretCase {
    const char* what;
    bool focused;
    bool interactable;
    double time;
    bool shown;
};

// Derives from UiTextTest to have Run(), and adds the parameter.
class UiCaretBlinkTest : public UiTextTest, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(UiCaretBlinkTest, ShowsTheCaretOnlyWhenFocusedAndInTheOnHalf) {
    const CaretCase& c = GetParam();
    GameObject* canvas = MakeCanvas("Canvas");
    auto* field = Make("Field", canvas, Sized(200, 40))->AddComponent<InputField>();
    field->text = "abc";
    field->isFocused = c.focused;
    field->interactable = c.interactable;
    // The blink follows the runtime's unscaled time, so setting it before the build picks the
    // phase without any waiting.
    runtime.time().unscaledTime = c.time;
    Overlay();
    // The field has no background image, so the caret is the one plain quad there can be. An Image
    // on the same object would be counted here too.
    EXPECT_EQ(Run(false).size(), c.shown ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(UiBuilder, UiCaretBlinkTest, ::testing::Values(
    CaretCase{"focused early in the period", true, true, 0.1, true},
    CaretCase{"focused late in the period", true, true, 0.75, false},
    CaretCase{"focused in a later period", true, true, 12.2, true},
    CaretCase{"not focused", false, true, 0.1, false},
    CaretCase{"not interactable", true, false, 0.1, false}), test::CaseName());

// Wide and narrow letters are mixed so that a caret moved by equal steps would miss the gaps.
TEST_F(UiTextTest, TheCaretStandsBetweenTheCharactersAtItsPosition) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* field = Make("Field", canvas, Sized(200, 40))->AddComponent<InputField>();  // (0, 30) - (200, 70)
    field->text = "WiW";
    field->fontSize = 20;
    field->isFocused = true;
    // Padding grows with the font size. The field's left edge is at x = 0, so this is also where
    // the caret stands before the first character.
    const float padding = UiBuilder::kFieldPadding * 20.f;
    float previous = -1.f;
    // Must stay ascending for the `previous` check. -4 and 9 lie outside the text and are treated
    // as 0 and 3, so neighbouring entries may give the same x.
    for (const int position : {-4, 0, 1, 2, 3, 9}) {
        field->caretPosition = position;
        Overlay();
        const auto glyphs = Run(true);
        const auto caret = Run(false);
        ASSERT_EQ(glyphs.size(), 3u);
        ASSERT_EQ(caret.size(), 1u);
        const float x = (caret[0].at.min.x + caret[0].at.max.x) * 0.5f;
        const size_t at = static_cast<size_t>(std::clamp(position, 0, 3));
        if (at == 0) {
            EXPECT_NEAR(x, padding, 1e-3f) << position;
        } else {
            // One pixel of tolerance on either side, as a glyph's ink may touch or cross the point
            // where the next one begins.
            EXPECT_GE(x, glyphs[at - 1].at.max.x - 1.f) << "after the ink of the one before, at " << position;
        }
        if (at < 3) {
            EXPECT_LE(x, glyphs[at].at.min.x + 1.f) << "before the ink of the one after, at " << position;
        }
        EXPECT_GE(x, previous) << position;
        previous = x;
        // The field spans y from 30 to 70, so 50 is its middle and the caret must reach across it.
        EXPECT_LT(caret[0].at.min.y, 50.f);
        EXPECT_GT(caret[0].at.max.y, 50.f) << "through the middle of the line";
        EXPECT_EQ(caret[0].colour, ToColor32(field->textColor));
    }
}

TEST_F(UiTextTest, AFieldShowsItsPlaceholderWhileEmptyAndMasksAPassword) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* object = Make("Field", canvas, Sized(200, 40));
    object->AddComponent<Image>()->color = Color::gray;  // its background
    auto* field = object->AddComponent<InputField>();
    field->placeholder = "Name";
    Overlay();
    // One command for the background and one for the text. The field is not focused, so no caret
    // adds to the plain quads.
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_FALSE(list.commands[0].glyphs) << "the background first";
    auto glyphs = Run(true);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].colour, ToColor32(field->placeholderColor));

    // The last two bytes are one character in UTF-8, so four bytes must give three glyphs.
    field->text = "pa\xC3\x9F";
    Overlay();
    glyphs = Run(true);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].colour, ToColor32(field->textColor));
    // Different letters lie at different places in the atlas. This is the contrast to the masked
    // case, where the characters share one rectangle.
    EXPECT_NE(glyphs[0].uv.min.x, glyphs[1].uv.min.x) << "shown as typed";

    field->isPassword = true;
    Overlay();
    glyphs = Run(true);
    ASSERT_EQ(glyphs.size(), 3u) << "one mark per character, not per byte";
    for (const DrawnQuad& quad : glyphs) {
        EXPECT_EQ(quad.uv.min.x, glyphs[0].uv.min.x) << "the same mark for every character";
        EXPECT_EQ(quad.uv.min.y, glyphs[0].uv.min.y);
    }
}

}  // namespace
}  // namespace lp::render

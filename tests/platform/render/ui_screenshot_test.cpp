// The scene's own UI as the player draws it: a radial fill (the gaze reticle's dwell ring) and
// text through the glyph atlas, compared with reference pictures.
#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text.h"
#include "screenshot.h"

namespace lp::render::test {
namespace {

class UiScreenshotTest : public ScreenshotTest {
protected:
    GameObject* Element(const std::string& name, GameObject* parent, Vector2 size) {
        GameObject* object = AddObject(name, Vector3::zero);
        object->transform()->SetParent(parent->transform(), false);
        auto* rect = object->AddComponent<RectTransform>();
        rect->size = size;
        return object;
    }
};

TEST_F(UiScreenshotTest, ARadialFillCoversItsShareClockwiseFromTheTop) {
    AddCamera("Camera", {0, 0, -5});
    GameObject* canvas = AddObject("Canvas", Vector3::zero);
    canvas->AddComponent<Canvas>();
    auto* ring = Element("Ring", canvas, {48, 48})->AddComponent<lp::Image>();
    ring->color = Color{1.f, 0.8f, 0.2f, 1.f};
    ring->type = ImageType::Filled;
    ring->SetFillAmount(0.3f);
    const render::Image frame = Frame();
    EXPECT_TRUE(MatchesReference(frame, "radial_fill_30_percent"));
    // Clockwise from the top: the upper right is filled, the upper left is not.
    EXPECT_TRUE(Near(PixelAt(frame, kWidth / 2 + 12, kHeight / 2 - 16), {255, 204, 51, 255}));
    EXPECT_FALSE(Near(PixelAt(frame, kWidth / 2 - 12, kHeight / 2 - 16), {255, 204, 51, 255}));
}

TEST_F(UiScreenshotTest, TextIsDrawnFromTheGlyphAtlasInItsColour) {
    AddCamera("Camera", {0, 0, -5});
    GameObject* canvas = AddObject("Canvas", Vector3::zero);
    canvas->AddComponent<Canvas>();
    auto* text = Element("Label", canvas, {90, 40})->AddComponent<Text>();
    text->text = "Hi!";
    text->fontSize = 28;
    text->alignment = TextAlignment::MiddleCenter;
    text->color = Color{1.f, 1.f, 1.f, 1.f};
    const render::Image frame = Frame();
    EXPECT_TRUE(MatchesReference(frame, "text_hi"));
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) lit += PixelAt(frame, x, y).r > 200;
    EXPECT_GT(lit, 60) << "the glyphs are drawn";
    EXPECT_LT(lit, 600) << "only the glyphs";
}

}  // namespace
}  // namespace lp::render::test

/*
 * Puts text meshes and canvases in front of one camera, builds the draw list of what that camera
 * sees and checks its vertices. Each test sets up its objects, calls World() to fill the shared
 * list, and reads it directly or through Spread() and Quads(). Every build writes into that same
 * list, overlay builds too, so a result has to be read before the next build. Some tests build
 * both views in turn to show that a canvas is drawn in one of them and not in the other.
 */
#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/text_mesh.h"
#include "platform/engine/ui/image.h"
#include "platform/render/ui_builder.h"
#include "platform/render/ui_scene.h"

namespace lp::render {
namespace {

using test::DrawnQuad;
using test::Near;

// A camera at the origin looking along +z, over the whole 200 x 100 screen.
class UiWorldTest : public test::UiScene {
protected:
    UiWorldTest() : camera(runtime.CreateGameObject("Camera")->AddComponent<Camera>()) {}

    // The character size of 0.1 makes an em 0.013 units, the figure the size checks further down
    // start from. A test that sets another size must work out its own em.
    TextMesh* Words(const char* name, const Vector3& at, const char* text = "Star") {
        GameObject* object = runtime.CreateGameObject(name);
        object->transform()->localPosition = at;
        auto* mesh = object->AddComponent<TextMesh>();
        mesh->text = text;
        mesh->characterSize = 0.1f;
        return mesh;
    }
    // Builds from the scene as it is at this moment, so a test calls it again after it moves an
    // object or changes a mask. The reference is to the shared list, not to a copy.
    const UiDrawList& World() {
        builder.BuildWorld(*camera, list);
        return list;
    }
    UiRect Spread() const {
        // Starts inside out, so that the first vertex sets both corners. With no vertices it stays
        // inverted and can't match any expected rectangle.
        UiRect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (const UiVertex& v : list.vertices) {
            r.min = Vector2::Min(r.min, {v.x, v.y});
            r.max = Vector2::Max(r.max, {v.x, v.y});
        }
        return r;
    }

    Camera* camera;
};

TEST_F(UiWorldTest, DrawsTextAndPanelsBackToFront) {
    // Created in the order near, middle, far, the reverse of the drawing order expected, so
    // creation order can't pass the test by chance.
    Words("Near", {0, 0, 5})->color = Color::red;
    GameObject* panel = MakeCanvas("Panel", 0, RenderMode::WorldSpace);
    panel->transform()->localPosition = {0, 0, 8};
    panel->transform()->localScale = {0.01f, 0.01f, 0.01f};
    Make("Fill", panel)->AddComponent<Image>()->color = Color::green;
    Words("Far", {0, 0, 10})->color = Color::blue;
    World();
    ASSERT_FALSE(list.vertices.empty());
    std::vector<Color32> order;
    // Runs of one colour shrink to a single entry. A colour that came back later would be entered
    // twice, so this also shows that the three objects aren't interleaved.
    for (const UiVertex& v : list.vertices)
        if (order.empty() || !(order.back() == Color32{v.r, v.g, v.b, v.a})) order.push_back({v.r, v.g, v.b, v.a});
    EXPECT_EQ(order, (std::vector<Color32>{ToColor32(Color::blue), ToColor32(Color::green), ToColor32(Color::red)}));
    EXPECT_NEAR(list.vertices.front().z, 10.f, 1e-4f);
    EXPECT_NEAR(list.vertices.back().z, 5.f, 1e-4f);

    // The list still holds the world's vertices here, so finding it empty also shows that the
    // overlay build clears what was there.
    builder.BuildOverlay(200, 100, list);
    EXPECT_TRUE(list.vertices.empty()) << "neither is on the screen's overlay";
}

TEST_F(UiWorldTest, AWorldCanvasIsPlacedByItsTransform) {
    GameObject* panel = MakeCanvas("Panel", 0, RenderMode::WorldSpace);
    auto* box = panel->AddComponent<RectTransform>();
    box->size = {100, 50};
    box->pivot = {0.f, 0.5f};
    panel->transform()->localPosition = {1, 2, 4};
    panel->transform()->localScale = {0.01f, 0.01f, 0.01f};
    Make("Fill", panel)->AddComponent<Image>();
    World();
    // At scale 0.01 the 100 x 50 box is 1 x 0.5 units. The pivot is the middle of the left edge
    // and lies at (1, 2), so x runs from 1 to 2 and y from 1.75 to 2.25.
    EXPECT_TRUE(Near(Spread(), {{1.f, 1.75f}, {2.f, 2.25f}})) << Spread();
    for (const UiVertex& v : list.vertices) EXPECT_NEAR(v.z, 4.f, 1e-5f);
}

TEST_F(UiWorldTest, LayersOutsideTheCullingMaskAreNotSeen) {
    TextMesh* words = Words("Words", {0, 0, 5});
    GameObject* panel = MakeCanvas("Panel", 0, RenderMode::WorldSpace);
    panel->transform()->localPosition = {0, 0, 5};
    Make("Fill", panel)->AddComponent<Image>();
    words->gameObject()->layer = 3;
    // Only the canvas object is put on layer 4, not its Fill child, yet nothing of the panel may
    // be drawn.
    panel->layer = 4;
    // All bits are set except 3 and 4, so both objects are masked out while other layers stay
    // visible.
    camera->cullingMask.value = ~((1 << 3) | (1 << 4));
    World();
    EXPECT_TRUE(list.vertices.empty());
    camera->cullingMask.value = 1 << 3;
    World();
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_TRUE(list.commands[0].glyphs) << "only the text";
}

TEST_F(UiWorldTest, ACameraCanvasFillsItsCamerasViewAtItsDistance) {
    auto* canvas = MakeCanvas("Hud", 0, RenderMode::ScreenSpaceCamera)->GetComponent<Canvas>();
    canvas->worldCamera = camera;
    canvas->planeDistance = 10.f;
    // The camera is moved off the origin so that a canvas laid out around the world's origin would
    // miss the screen's edges.
    camera->transform()->localPosition = {3, 0, 0};
    Make("Fill", canvas->gameObject())->AddComponent<Image>();
    World();
    ASSERT_EQ(list.vertices.size(), 4u);
    UiRect onScreen{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const UiVertex& v : list.vertices) {
        // Projecting the corners back to the screen tests place and size together: z is the
        // distance from the camera, and x and y must reach the corners of the 200 x 100 screen.
        const Vector3 p = camera->WorldToScreenPoint({v.x, v.y, v.z});
        EXPECT_NEAR(p.z, 10.f, 1e-3f);
        onScreen.min = Vector2::Min(onScreen.min, {p.x, p.y});
        onScreen.max = Vector2::Max(onScreen.max, {p.x, p.y});
    }
    EXPECT_TRUE(Near(onScreen, {{0, 0}, {200, 100}}, 0.01f)) << onScreen;

    builder.BuildOverlay(200, 100, list);
    EXPECT_TRUE(list.vertices.empty()) << "drawn with its camera, not over the screen";
    canvas->worldCamera = nullptr;
    builder.BuildOverlay(200, 100, list);
    EXPECT_TRUE(Near(Spread(), {{0, 0}, {200, 100}})) << "without one it covers the screen";
}

TEST_F(UiWorldTest, TextReadsAlongXAroundItsAnchor) {
    TextMesh* words = Words("Words", {2, 1, 5}, "Star");
    words->anchor = TextAlignment::MiddleCenter;
    World();
    const auto glyphs = Quads(0);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_LT(glyphs[0].at.max.x, glyphs[3].at.min.x) << "left to right seen from the camera";
    const UiRect spread = Spread();
    EXPECT_NEAR((spread.min.x + spread.max.x) * 0.5f, 2.f, 0.02f);
    EXPECT_NEAR((spread.min.y + spread.max.y) * 0.5f, 1.f, 0.05f);
    // An em is 13 hundredths of a unit at character size 1, so 0.013 here; capitals are
    // about 0.73 em tall.
    const float em = 0.013f;
    // The expected height is 0.73 * 0.013, about 0.0095 units, with 0.0013 to spare either way.
    EXPECT_NEAR(spread.max.y - spread.min.y, 0.73f * em, 0.1f * em);

    words->anchor = TextAlignment::UpperLeft;
    World();
    // The top of the line, at the ascender, sits on the anchor's y of 1. Capitals are lower than
    // the ascender, so the highest vertex lies below 1 by the difference, scaled by the em.
    EXPECT_NEAR(Spread().max.y, 1.f - (builder.atlas().metrics().ascender - 0.73f) * em, 0.1f * em)
        << "the block hangs below the origin";
    EXPECT_GE(Spread().min.x, 2.f);
}

TEST_F(UiWorldTest, NearTextIsRasterisedFinerThanFarText) {
    TextMesh* words = Words("Words", {0, 0, 40}, "A");
    words->characterSize = 1.f;
    words->fontSize = 100;  // an em of one unit
    World();
    // The glyph's height in the atlas stands for how finely it was rasterised. It is read before
    // the text moves, because the next World() replaces the list.
    const float far = Quads(0).at(0).uv.size().y;
    words->transform()->localPosition = {0, 0, 2};
    World();
    const float near = Quads(0).at(0).uv.size().y;
    // The text comes 20 times closer, from 40 to 2. Only a factor above 4 is demanded, which
    // leaves room for the sizes the atlas uses to be stepped or capped.
    EXPECT_GT(near, 4.f * far);
}

}  // namespace
}  // namespace lp::render

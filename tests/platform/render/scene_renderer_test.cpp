/*
 * Builds small scenes through the fixture, renders them into a 96 x 64 frame and checks the result
 * against stored pictures, at hand-picked pixels and by the renderer's counters. A test adds its
 * cameras and objects first, then calls Frame, which steps the runtime and draws; the counters
 * read afterwards describe that latest frame. The pixel checks pin colours that can be worked out
 * by hand, and they still test something while the stored pictures are being rewritten.
 */
#include "platform/render/scene_renderer.h"

#include <gtest/gtest.h>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/render/sprite_renderer.h"
#include "screenshot.h"

namespace lp::render::test {
namespace {

const Color kOrange{1.f, 0.5f, 0.1f, 1.f};
// The fixture's default camera background, {0.1, 0.1, 0.2}, in bytes: 0.1 * 255 = 25.5, rounded to
// 26, and 0.2 * 255 = 51. Change both together.
const Color32 kBackground{26, 26, 51, 255};

class SceneRendererTest : public ScreenshotTest {
protected:
    // The material is set as shared, so objects given the same pointer can go into one draw call,
    // which the batching test depends on.
    MeshRenderer* AddMesh(GameObject* object, PrimitiveType shape, std::shared_ptr<Material> material) {
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->mesh = Mesh::Primitive(shape);
        renderer->SetSharedMaterial(std::move(material));
        return renderer;
    }
    SpriteRenderer* AddSprite(GameObject* object, std::shared_ptr<Sprite> sprite, int order) {
        auto* renderer = object->AddComponent<SpriteRenderer>();
        renderer->sprite = std::move(sprite);
        renderer->sortingOrder = order;
        return renderer;
    }
    // A lit orange cube turned to show its top, left and front faces, seen from -z.
    void LitCubeScene(const Color& colour = kOrange) {
        AddCamera("Camera", {0, 0, -3});
        AddMesh(AddObject("Cube", {0, 0, 0}, {-30, -40, 0}), PrimitiveType::Cube, Coloured(colour));
    }
};

TEST_F(SceneRendererTest, LitCubeShowsThreeShadedFaces) {
    LitCubeScene();
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "lit_cube"));
    EXPECT_EQ(renderer->stats().cameras, 1);
    EXPECT_EQ(renderer->stats().drawCalls, 1);
    EXPECT_EQ(renderer->stats().triangles, 12);
    EXPECT_TRUE(Near(PixelAt(image, 1, 1), kBackground));
}

// The comparison must fail a picture one pixel off or a slightly wrong colour, or it proves nothing.
TEST_F(SceneRendererTest, ReferenceComparisonCatchesAOnePixelShiftAndAWrongColour) {
    LitCubeScene();
    const Image image = Frame();
    // Has to pass first, or the failures expected below could come from a bad picture rather than
    // the shift. In update mode it also writes the file that Reference reads next.
    ASSERT_TRUE(MatchesReference(image, "lit_cube"));
    const Image expected = Reference("lit_cube");
    // Of 96 x 64 = 6144 pixels at most 0.1% may differ, so six are let through and a shift has to
    // disturb at least seven. The flat background looks the same after a shift, so the cube's
    // edges must supply them.
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_FALSE(Compare(Shifted(image, dx, dy), expected).Matches()) << "shift " << dx << "," << dy;
    EXPECT_TRUE(Compare(image, expected).Matches());
}

TEST_F(SceneRendererTest, ReferenceComparisonCatchesASlightlyWrongColour) {
    // Green drops by 0.06, about 15 steps of 255 before shading, against a tolerance of 8 per
    // channel.
    LitCubeScene({1.f, 0.44f, 0.1f, 1.f});  // green a few percent off
    const Image expected = Reference("lit_cube");
    // A missing reference comes back empty, and Compare would then report a size mismatch, letting
    // the check below pass without looking at any colour.
    ASSERT_FALSE(expected.rgba.empty());
    EXPECT_FALSE(Compare(Frame(), expected).Matches());
}


// ---- sprites --------------------------------------------------------------------------------

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255},
                  kMagenta{255, 0, 255, 255}, kCyan{0, 255, 255, 255}, kWhite{255, 255, 255, 255};

TEST_F(SceneRendererTest, SpritesDrawInSortingOrderWhateverTheirPlaceInTheScene) {
    Camera* camera = AddCamera("Camera", {0, 0, -10});
    camera->orthographic = true;
    // Half the view is 1 unit tall, so 64 rows span 2 units: 32 pixels to a unit, with the world
    // origin at pixel (48, 32). The sampling lambdas here and in the atlas test rest on this.
    camera->orthographicSize = 1.f;
    // Listed green, blue, red; ordered green (0) under blue (1) under red (2), all at z = 0.
    struct Case { const char* name; Color32 colour; Vector3 at; int order; };
    for (const Case& c : {Case{"green", kGreen, {0.f, 0.f, 0.f}, 0}, Case{"blue", kBlue, {0.4f, -0.1f, 0.f}, 1},
                          Case{"red", kRed, {-0.4f, 0.1f, 0.f}, 2}}) {
        auto texture = WriteTexture(std::string("pics/") + c.name + ".png", 16, 16, c.colour);
        // 16 texels at 16 per unit make a square 1 unit wide. Green covers x from -0.5 to 0.5,
        // blue from -0.1 to 0.9 and red from -0.9 to 0.1, so they share a strip around x = 0.
        AddSprite(AddObject(c.name, c.at), Sprite::Create(texture, {0, 0, 16, 16}, {0.5f, 0.5f}, 16.f), c.order);
    }
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "sprites_in_sorting_order"));
    auto at = [&](float x, float y) { return PixelAt(image, int(48 + x * 32), int(32 - y * 32)); };
    EXPECT_TRUE(Near(at(0.f, 0.f), kRed)) << "all three overlap";
    EXPECT_TRUE(Near(at(0.3f, -0.1f), kBlue)) << "blue over green";
    // Just inside green's lower edge at -0.5, but left of blue's edge at -0.1 and below red's at
    // -0.4.
    EXPECT_TRUE(Near(at(-0.2f, -0.45f), kGreen));
    EXPECT_EQ(renderer->stats().drawCalls, 3);
}

TEST_F(SceneRendererTest, SpritesShowTheirRectOfTheAtlasFlippedAsAsked) {
    Camera* camera = AddCamera("Camera", {0, 0, -10});
    camera->orthographic = true;
    camera->orthographicSize = 1.f;
    // The atlas: the sprite's 16 x 16 in its left half (quadrants yellow, magenta over blue,
    // white), cyan in the right half, which must never show.
    auto atlas = PaintTexture("pics/atlas.png", 32, 16, [](int x, int y) {
        if (x >= 16) return kCyan;
        if (y < 8) return x < 8 ? kYellow : kMagenta;
        return x < 8 ? kBlue : kWhite;
    });
    auto sprite = Sprite::Create(atlas, {0, 0, 16, 16}, {0.5f, 0.5f}, 20.f);  // 0.8 units across
    AddSprite(AddObject("Plain", {-1.f, 0.f, 0.f}), sprite, 0);
    AddSprite(AddObject("FlipX", {0.f, 0.f, 0.f}), sprite, 0)->flipX = true;
    AddSprite(AddObject("FlipY", {1.f, 0.f, 0.f}), sprite, 0)->flipY = true;
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "sprite_rect_and_flips"));
    // Quadrant centres, 0.2 units from each sprite's centre.
    auto quadrant = [&](float centre, int dx, int dy) { return PixelAt(image, int(48 + (centre + 0.2f * dx) * 32), int(32 - 0.2f * dy * 32)); };
    struct Case { float centre; Color32 topLeft, topRight, bottomLeft, bottomRight; };
    // FlipX swaps the left and right columns of the plain sprite's colours, FlipY its top and
    // bottom rows. The plain sprite's top left is read at x = int(48 - 1.2 * 32) = 9, y = int(32 -
    // 0.2 * 32) = 25.
    for (const Case& c : {Case{-1.f, kYellow, kMagenta, kBlue, kWhite}, Case{0.f, kMagenta, kYellow, kWhite, kBlue},
                          Case{1.f, kBlue, kWhite, kYellow, kMagenta}}) {
        EXPECT_TRUE(Near(quadrant(c.centre, -1, 1), c.topLeft)) << c.centre;
        EXPECT_TRUE(Near(quadrant(c.centre, 1, 1), c.topRight)) << c.centre;
        EXPECT_TRUE(Near(quadrant(c.centre, -1, -1), c.bottomLeft)) << c.centre;
        EXPECT_TRUE(Near(quadrant(c.centre, 1, -1), c.bottomRight)) << c.centre;
    }
    EXPECT_EQ(renderer->stats().drawCalls, 1) << "one texture, one draw";
}

// ---- cameras --------------------------------------------------------------------------------

TEST_F(SceneRendererTest, TwoCamerasSideBySideDrawTheirOwnViewports) {
    const Color left{0.3f, 0.f, 0.f, 1.f}, right{0.f, 0.3f, 0.f, 1.f};
    Camera* leftEye = AddCamera("LeftEye", {-0.15f, 0, -3}, Vector3::forward, left);
    leftEye->rect = {0.f, 0.f, 0.5f, 1.f};
    Camera* rightEye = AddCamera("RightEye", {0.15f, 0, -3}, Vector3::forward, right);
    rightEye->rect = {0.5f, 0.f, 0.5f, 1.f};
    rightEye->depth = 1.f;
    AddMesh(AddObject("Cube", {0, 0, 0}, {-30, -40, 0}, {0.8f, 0.8f, 0.8f}), PrimitiveType::Cube, Coloured(kOrange));
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "stereo_viewports"));
    EXPECT_EQ(renderer->stats().cameras, 2);
    EXPECT_TRUE(Near(PixelAt(image, 1, 1), ToColor32(left)));
    // Columns 47 and 48 touch the split from either side, so a clear that spills over the whole
    // frame, or a viewport that stops short of the middle, shows up here.
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 - 1, kHeight - 2), ToColor32(left)));
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2, 1), ToColor32(right)));
    EXPECT_TRUE(Near(PixelAt(image, kWidth - 1, kHeight - 2), ToColor32(right)));
}

TEST_F(SceneRendererTest, CamerasSeeOnlyTheLayersOfTheirCullingMask) {
    Camera* camera = AddCamera("Camera", {0, 0, -3});
    camera->cullingMask.value = 1 << 0;
    GameObject* seen = AddObject("Seen", {-0.6f, 0, 0}, {}, {0.5f, 0.5f, 0.5f});
    GameObject* hidden = AddObject("Hidden", {0.6f, 0, 0}, {}, {0.5f, 0.5f, 0.5f});
    // Layer 5 is bit 5, which the mask 1 << 0 lacks. The other quad keeps the layer it was created
    // with, which has to be 0 for it to be seen.
    hidden->layer = 5;
    AddMesh(seen, PrimitiveType::Quad, Coloured(Color::red, "unlit"));
    AddMesh(hidden, PrimitiveType::Quad, Coloured(Color::green, "unlit"));
    const Image image = Frame();
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 - 14, kHeight / 2), kRed));
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 + 14, kHeight / 2), kBackground));
    EXPECT_EQ(renderer->stats().drawCalls, 1);
}

// ---- transparency ---------------------------------------------------------------------------

TEST_F(SceneRendererTest, TransparentSurfacesBlendBackToFrontOverOpaqueOnes) {
    AddCamera("Camera", {0, 0, -3});
    // An opaque red quad at the back; in front, listed nearest first: a half-clear blue quad,
    // then a half-clear green one behind it; and a half-clear quad hidden behind the red one.
    AddMesh(AddObject("Red", {0, 0, 1}, {}, {2, 1.2f, 1}), PrimitiveType::Quad, Coloured(Color::red, "unlit"));
    AddMesh(AddObject("Blue", {0.25f, 0, 0}, {}, {0.8f, 0.8f, 1}), PrimitiveType::Quad, Coloured({0, 0, 1, 0.5f}, "unlit"));
    AddMesh(AddObject("Green", {-0.25f, 0, 0.5f}, {}, {0.8f, 0.8f, 1}), PrimitiveType::Quad, Coloured({0, 1, 0, 0.5f}, "unlit"));
    AddMesh(AddObject("Behind", {0, 0, 2}, {}, {3, 3, 1}), PrimitiveType::Quad, Coloured({1, 1, 1, 0.5f}, "unlit"));
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "transparent_over_opaque"));
    const int cx = kWidth / 2, cy = kHeight / 2;
    // Red (255, 0, 0) mixed half and half with green gives (128, 128, 0), then with blue (64, 64,
    // 128). Blending in the order the quads were added would end at (64, 128, 64) instead.
    EXPECT_TRUE(Near(PixelAt(image, cx, cy), {64, 64, 128, 255}, 3)) << "blue over green over red";
    EXPECT_TRUE(Near(PixelAt(image, cx + 8, cy), {128, 0, 128, 255}, 3)) << "blue over red";
    EXPECT_TRUE(Near(PixelAt(image, cx - 7, cy), {128, 128, 0, 255}, 3)) << "green over red";
    // Above the red quad only the white one covers the background: (26 + 255) / 2 is about 141 and
    // (51 + 255) / 2 = 153.
    EXPECT_TRUE(Near(PixelAt(image, cx, cy - 13), {141, 141, 153, 255}, 3)) << "white over the background, behind nothing";
}

// ---- batching -------------------------------------------------------------------------------

TEST_F(SceneRendererTest, DrawCallsGrowWithMaterialsNotObjects) {
    AddCamera("Camera", {0, 0, -12});
    auto atlas = WriteTexture("pics/atlas.png", 8, 8, kWhite);
    auto first = Coloured(kOrange), second = Coloured(Color::cyan);
    std::vector<MeshRenderer*> cubes;
    for (int i = 0; i < 40; ++i) {
        // i / 8 divides as integers before the conversion, which gives rows 0 to 4 of eight cubes.
        cubes.push_back(AddMesh(AddObject("Cube", {float(i % 8) - 4.f, float(i / 8) - 2.f, 0}, {10.f * float(i), 20, 0}, {0.3f, 0.3f, 0.3f}),
                                PrimitiveType::Cube, i % 2 ? first : second));
        AddSprite(AddObject("Sprite", {float(i % 8) - 4.f, float(i / 8) - 2.f, -1}), Sprite::Create(atlas, {0, 0, 8, 8}, {0.5f, 0.5f}, 40.f), 0);
    }
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls, 3) << "two materials, one sprite texture";
    EXPECT_EQ(renderer->stats().triangles, 40 * 12 + 40 * 2);
    // Cube 3 is odd, so it leaves the batch of `first`, whose other 19 cubes stay together. The
    // next frame draws that batch, `second`, the lone cube and the sprites.
    cubes[3]->material()->color = Color::magenta;  // a renderer's own material instance draws apart
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls, 4);
}

}  // namespace
}  // namespace lp::render::test

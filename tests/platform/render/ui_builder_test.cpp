/*
 * Builds small UI scenes on a 200 x 100 screen and checks the draw list that comes out: where
 * quads land, their colours, their texture rectangles and how they are grouped into commands. Each
 * test makes objects through the UiScene fixture, sets component fields, calls Overlay() and then
 * reads `list`, directly or through Quads() and Area(). A field changed after Overlay() shows up
 * only in the next build. The fixtures that take a table of cases also host plain TEST_F tests,
 * which have no parameter to read.
 */
#include "platform/render/ui_builder.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/render/sprite.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/raw_image.h"
#include "platform/engine/ui/text.h"
#include "platform/render/ui_scene.h"
#include "support/case_name.h"

namespace lp::render {
namespace {

using test::Box;
using test::Near;
using test::Sized;

// `box` is read only when `hasBox` is set. Without it the element gets no RectTransform, which is
// not the same as a default Box of 100 x 100. A box's lower left corner is anchor * parent size +
// position - pivot * own size, with y growing upwards.
struct PlacementCase {
    const char* what;
    bool hasBox;
    Box box;
    UiRect drawn;  // in screen pixels, 200 x 100
};

class UiPlacementTest : public test::UiScene, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(UiPlacementTest, DrawsTheElementInItsBox) {
    const PlacementCase& c = GetParam();
    GameObject* canvas = MakeCanvas("Canvas");
    (c.hasBox ? Make("Image", canvas, c.box) : Make("Image", canvas))->AddComponent<Image>();
    Overlay();
    const auto quads = Quads();
    // Asserted rather than expected, because quads[0] is read next.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_TRUE(Near(quads[0].at, c.drawn)) << quads[0].at;
}

// For the top right corner, anchor (1, 1) is the point (200, 100), the offset moves it to (195,
// 95), and pivot (1, 1) puts the box's upper right corner there, so a size of 20 x 10 starts at
// (175, 85). With anchor (1, 0) and pivot (0, 0) the box begins at x = 200, beyond the screen's
// edge, and its quad is still expected in the list.
INSTANTIATE_TEST_SUITE_P(UiBuilder, UiPlacementTest, ::testing::Values(
    PlacementCase{"anchored at the bottom left", true, {{30, 40}, {0, 0}, {0, 0}, {10, 20}}, {{10, 20}, {40, 60}}},
    PlacementCase{"centred", true, {{50, 20}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}}, {{75, 40}, {125, 60}}},
    PlacementCase{"in the top right corner", true, {{20, 10}, {1, 1}, {1, 1}, {-5, -5}}, {{175, 85}, {195, 95}}},
    PlacementCase{"pivot and anchor apart", true, {{20, 10}, {1, 0}, {0, 0}, {}}, {{200, 0}, {220, 10}}},
    PlacementCase{"without a box it fills the screen", false, {}, {{0, 0}, {200, 100}}}), test::CaseName());

// The panel has no graphic of its own, so three quads are expected, in hierarchy order: Corner,
// Filler, Turned. Corner's anchor and pivot are both the lower right, so it ends at the panel's
// (150, 25) corner and spans x from 140 to 150.
TEST_F(UiPlacementTest, ChildrenSitInTheirParentsBoxMovedTurnedAndScaledByTheirTransform) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* panel = Make("Panel", canvas, Sized(100, 50));  // (50, 25) - (150, 75)
    Add<Image>("Corner", panel, {{10, 10}, {1, 0}, {1, 0}, {}});
    GameObject* filler = Make("Filler", panel);
    filler->AddComponent<Image>();
    // Without a box the filler takes the panel's 100 x 50. Halved about (100, 50) it becomes 50 x
    // 25, from (75, 37.5) to (125, 62.5).
    filler->transform()->localScale = {0.5f, 0.5f, 1.f};  // about the panel's pivot, its centre
    GameObject* turned = Make("Turned", canvas, Sized(40, 20));
    turned->AddComponent<Image>();
    turned->transform()->localRotation = Quaternion::Euler(0, 0, 90);
    // The local position is added to the place the box gives. A quarter turn makes 40 x 20 into 20
    // x 40, and its centre moves from (100, 50) to (110, 50), hence (100, 30) to (120, 70).
    turned->transform()->localPosition = {10.f, 0.f, 0.f};
    Overlay();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_TRUE(Near(quads[0].at, {{140, 25}, {150, 35}})) << quads[0].at;
    EXPECT_TRUE(Near(quads[1].at, {{75, 37.5f}, {125, 62.5f}})) << quads[1].at;
    EXPECT_TRUE(Near(quads[2].at, {{100, 30}, {120, 70}})) << quads[2].at;
}

// The flags rank: not interactable beats down, down beats over, and the normal tint is what
// remains. `tint` repeats the matching colour that the test gives the button, so the two must be
// changed together.
struct TintCase {
    const char* what;
    bool interactable;
    bool over;
    bool down;
    Color tint;
};

class UiButtonTintTest : public test::UiScene, public ::testing::WithParamInterface<TintCase> {};

TEST_P(UiButtonTintTest, TintsItsGraphicByItsState) {
    const TintCase& c = GetParam();
    GameObject* canvas = MakeCanvas("Canvas");
    auto* image = Add<Image>("Button", canvas, {});
    // The channels differ so that a tint which replaced the colour instead of multiplying it would
    // show. Highlighted, this becomes (0.8, 0.4, 0.16, 1).
    image->color = {1.f, 0.5f, 0.2f, 1.f};
    auto* button = image->gameObject()->AddComponent<Button>();
    button->normalColor = {1.f, 1.f, 1.f, 1.f};
    button->highlightedColor = {0.8f, 0.8f, 0.8f, 1.f};
    button->pressedColor = {0.5f, 0.5f, 0.5f, 1.f};
    button->disabledColor = {0.5f, 0.5f, 0.5f, 0.4f};
    button->interactable = c.interactable;
    button->pointerOver = c.over;
    button->pointerDown = c.down;
    Overlay();
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].colour, ToColor32(image->color * c.tint));
}

INSTANTIATE_TEST_SUITE_P(UiBuilder, UiButtonTintTest, ::testing::Values(
    TintCase{"normal", true, false, false, {1.f, 1.f, 1.f, 1.f}},
    TintCase{"highlighted under the pointer", true, true, false, {0.8f, 0.8f, 0.8f, 1.f}},
    TintCase{"pressed", true, true, true, {0.5f, 0.5f, 0.5f, 1.f}},
    TintCase{"still pressed when the pointer slides off", true, false, true, {0.5f, 0.5f, 0.5f, 1.f}},
    TintCase{"disabled whatever the pointer does", false, true, true, {0.5f, 0.5f, 0.5f, 0.4f}}), test::CaseName());

// Shares the fixture but is not parameterised, so GetParam() must not be called here.
TEST_F(UiButtonTintTest, TintsItsTargetGraphicOnly) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* own = Add<Image>("Button", canvas, Sized(10, 10));
    auto* target = Add<Image>("Label", canvas, Sized(20, 20));
    auto* button = own->gameObject()->AddComponent<Button>();
    // Both images sit under the canvas as siblings, so the tint has to follow this pointer and not
    // the hierarchy. The button's own image is drawn first and must stay white.
    button->targetGraphic = target;
    button->pointerDown = true;
    Overlay();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].colour, ToColor32(Color::white));
    EXPECT_EQ(quads[1].colour, ToColor32(button->pressedColor));
}

// Each case changes one thing on a scene that would otherwise draw a quad. The callback runs after
// the scene is complete and before the build.
struct HiddenCase {
    const char* what;
    std::function<void(GameObject& canvas, GameObject& element, Image& image)> hide;
};

class UiHiddenTest : public test::UiScene, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(UiHiddenTest, DrawsNothing) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* element = Make("Image", canvas, Box{});
    auto* image = element->AddComponent<Image>();
    GetParam().hide(*canvas, *element, *image);
    Overlay();
    // Commands are checked as well as vertices, so a hidden element may not leave an empty command
    // behind.
    EXPECT_TRUE(list.vertices.empty());
    EXPECT_TRUE(list.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(UiBuilder, UiHiddenTest, ::testing::Values(
    HiddenCase{"an inactive object", [](GameObject&, GameObject& e, Image&) { e.SetActive(false); }},
    HiddenCase{"an inactive canvas", [](GameObject& c, GameObject&, Image&) { c.SetActive(false); }},
    HiddenCase{"a disabled image", [](GameObject&, GameObject&, Image& i) { i.SetEnabled(false); }},
    HiddenCase{"a disabled canvas", [](GameObject& c, GameObject&, Image&) { c.GetComponent<Canvas>()->SetEnabled(false); }},
    HiddenCase{"a transparent colour", [](GameObject&, GameObject&, Image& i) { i.color = Color::clear; }},
    HiddenCase{"an empty fill", [](GameObject&, GameObject&, Image& i) { i.type = ImageType::Filled; i.SetFillAmount(0.f); }},
    HiddenCase{"a world canvas, in an overlay",
               [](GameObject& c, GameObject&, Image&) { c.GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace; }},
    HiddenCase{"no canvas above it", [](GameObject&, GameObject& e, Image&) { e.transform()->SetParent(nullptr); }}),
    test::CaseName());

// Lower sorting orders come first, so they end up underneath. First and Second tie at 0 and keep
// the order in which they were made, which gives F, S, M, L.
TEST_F(UiHiddenTest, CanvasesDrawBySortingOrderThenHierarchy) {
    const std::pair<const char*, int> canvases[] = {{"Late", 2}, {"First", 0}, {"Second", 0}, {"Middle", 1}};
    for (const auto& [name, order] : canvases) {
        auto* image = Add<Image>("Image", MakeCanvas(name, order), {});
        // The canvas's initial travels in the red channel: 'F' is 70, stored as 70/255, and is
        // read back from the quad as the byte 70.
        image->color = {static_cast<float>(name[0]) / 255.f, 0.f, 0.f, 1.f};
    }
    Overlay();
    std::string drawn;
    for (const auto& quad : Quads()) drawn += static_cast<char>(quad.colour.r);
    EXPECT_EQ(drawn, "FSML");
}

// Neighbours in draw order share a command when their texture is the same, whether it comes
// through a sprite or straight from a RawImage.
TEST_F(UiHiddenTest, ShapesWithOneTextureShareACommand) {
    const auto texture = Texture::Create(4, 4);
    const auto other = Texture::Create(4, 4);
    const auto sprite = Sprite::Create(texture);
    GameObject* canvas = MakeCanvas("Canvas");
    Add<Image>("A", canvas, {})->sprite = sprite;
    Add<Image>("B", canvas, {})->sprite = sprite;
    Add<RawImage>("C", canvas, {})->texture = texture;
    Overlay();
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, texture.get());
    // Three quads of two triangles each: 3 * 6 = 18 indices.
    EXPECT_EQ(list.commands[0].indexCount, 18u);

    // These are added behind the first three and the scene is built again into the same list. The
    // expected four commands also show that the second build starts the list afresh.
    Add<Image>("Plain", canvas, {});
    Add<RawImage>("Other", canvas, {})->texture = other;
    Add<Image>("Again", canvas, {})->sprite = sprite;
    Overlay();
    ASSERT_EQ(list.commands.size(), 4u);
    EXPECT_EQ(list.commands[1].texture, nullptr);
    EXPECT_FALSE(list.commands[1].glyphs);
    EXPECT_EQ(list.commands[2].texture, other.get());
    // The texture is the first command's again, but joining that command would draw this image
    // beneath the two in between, so it gets its own.
    EXPECT_EQ(list.commands[3].texture, texture.get());
    // Index ranges follow one another without a gap.
    EXPECT_EQ(list.commands[3].firstIndex, list.commands[2].firstIndex + list.commands[2].indexCount);
}

TEST_F(UiHiddenTest, SpritesAndRawImagesShowTheirPartOfTheTexture) {
    const auto texture = Texture::Create(4, 8);
    GameObject* canvas = MakeCanvas("Canvas");
    // The sprite's rectangle is in texels: x from 2 to 4 of 4 gives u from 0.5 to 1, and the full
    // height gives v from 0 to 1.
    Add<Image>("Right half", canvas, {})->sprite = Sprite::Create(texture, {2, 0, 2, 8});
    auto* raw = Add<RawImage>("Raw", canvas, {});
    raw->texture = texture;
    // Already in texture fractions, as x, y, width and height, so the far corner is (0.25 + 0.5,
    // 0.5 + 0.5).
    raw->uvRect = {0.25f, 0.5f, 0.5f, 0.5f};
    auto* kept = Add<Image>("Kept", canvas, Sized(100, 100));
    kept->sprite = Sprite::Create(texture, {0, 0, 4, 2});  // twice as wide as tall
    // The 2:1 sprite keeps the box's width of 100 and takes a height of 50. Centred in (50, 0) to
    // (150, 100), that is y from 25 to 75. Its v ends at 2/8 = 0.25.
    kept->preserveAspect = true;
    Overlay();
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_TRUE(Near(quads[0].uv, {{0.5f, 0.f}, {1.f, 1.f}})) << quads[0].uv;
    EXPECT_TRUE(Near(quads[1].uv, {{0.25f, 0.5f}, {0.75f, 1.f}})) << quads[1].uv;
    EXPECT_TRUE(Near(quads[2].at, {{50, 25}, {150, 75}})) << "fitted, centred: " << quads[2].at;
    EXPECT_TRUE(Near(quads[2].uv, {{0.f, 0.f}, {1.f, 0.25f}})) << quads[2].uv;
}

// Reads triangles through Area() and the raw vertices, because a radial fill need not be made of
// quads and Quads() would group it wrongly.
TEST_F(UiHiddenTest, ARadialFillCoversItsShareOfTheBox) {
    GameObject* canvas = MakeCanvas("Canvas");
    auto* ring = Add<Image>("Ring", canvas, Sized(80, 80));  // (60, 10) - (140, 90)
    ring->sprite = Sprite::Create(Texture::Create(8, 8));
    ring->type = ImageType::Filled;
    // The bounds imply a fill that starts at the top and runs clockwise: a quarter is the upper
    // right 40 x 40, or 1600 of the box's 6400, and a half is the right side.
    const std::pair<float, UiRect> cases[] = {{0.25f, {{100, 50}, {140, 90}}},
                                              {0.5f, {{100, 10}, {140, 90}}},
                                              {1.f, {{60, 10}, {140, 90}}}};
    for (const auto& [amount, bounds] : cases) {
        ring->SetFillAmount(amount);
        Overlay();
        ASSERT_EQ(list.commands.size(), 1u);
        EXPECT_NEAR(Area(0), 6400.f * amount, 0.5f) << amount;
        // Starts inside out, so the first vertex sets both corners.
        UiRect covered{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (const UiVertex& v : list.vertices) {
            covered.min = Vector2::Min(covered.min, {v.x, v.y});
            covered.max = Vector2::Max(covered.max, {v.x, v.y});
            // The coordinates depend on the position in the whole box, so a partial fill cuts the
            // picture off and does not squeeze it into the covered part.
            EXPECT_NEAR(v.u, (v.x - 60.f) / 80.f, 1e-4f) << "texture follows the box";
            EXPECT_NEAR(v.v, (v.y - 10.f) / 80.f, 1e-4f);
        }
        EXPECT_TRUE(Near(covered, bounds)) << amount << ": " << covered;
    }
}

// The first build may rasterise glyphs and allocate. What is measured is the second one, which has
// to find its glyphs in the atlas and fit in the storage already there.
TEST_F(UiHiddenTest, BuildingTheSameSceneAgainReusesEverything) {
    GameObject* canvas = MakeCanvas("Canvas");
    Add<Image>("Image", canvas, {});
    Add<Text>("Label", canvas, Sized(200, 40))->text = "Hello, reader";
    Overlay();
    const uint64_t generation = builder.atlas().generation();
    // An unchanged data pointer after the second build means that the vector did not reallocate.
    const UiVertex* vertices = list.vertices.data();
    const size_t count = list.vertices.size();
    Overlay();
    EXPECT_EQ(builder.atlas().generation(), generation) << "no glyph rasterised again";
    EXPECT_EQ(list.vertices.data(), vertices) << "the list's storage kept";
    EXPECT_EQ(list.vertices.size(), count);
}

}  // namespace
}  // namespace lp::render

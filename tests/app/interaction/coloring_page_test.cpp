// The colouring page drawn for real: the snapshot camera frames a coloured print, a click grows
// the model wearing that picture in its own material, and the model keeps it after the camera
// is off and the print changes. Losing the page mid-grow brings the model back at full size.
#include <gtest/gtest.h>

#include "app/ar/experiences/coloring_experience.h"
#include "app/interaction/interactive_coloring_page.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/render_texture.h"
#include "platform/render/screenshot.h"

namespace lp {
namespace {

using render::Image;
using render::test::Near;
using render::test::PixelAt;

constexpr Color32 kRed{230, 30, 30, 255}, kBlue{30, 60, 220, 255};

class ColoringPageTest : public render::test::ScreenshotTest {
protected:
    ColoringPageTest() {
        AddCamera("Main", {0, 0, -2});
        // The print, far off to the side: coloured red on its left half, blue on its right.
        print = AddObject("Print", {100, 0, 0})->AddComponent<MeshRenderer>();
        print->mesh = Mesh::Primitive(PrimitiveType::Quad);
        print->SetSharedMaterial(Coloured(Color::white, "unlit"));
        print->material()->mainTexture = PaintTexture("print.png", 16, 16, [](int x, int) { return x < 8 ? kRed : kBlue; });
        snapshot = AddCamera("Snapshot", {100, 0, -2}, Vector3::forward, Color::black);
        snapshot->targetTexture = RenderTexture::Create(32, 32);
        snapshot->orthographic = true;
        snapshot->orthographicSize = 0.5f;
        snapshot->depth = -1;  // drawn before the view that shows the model

        plainWhite = Coloured(Color::white, "unlit");
        model = AddObject("Model", {0, 0, 0});
        auto* surface = model->AddComponent<MeshRenderer>();
        surface->mesh = Mesh::Primitive(PrimitiveType::Quad);
        surface->SetSharedMaterial(plainWhite);
        model->SetActive(false);

        GameObject* page = AddObject("Page", {0, 0, 0});
        page->SetActive(false);
        experience = page->AddComponent<ColoringExperience>();
        GameObject* area = AddObject("Area", {0, 0, 0});
        area->transform()->SetParent(page->transform(), false);
        AddObject("Outline", {0, 0, 0})->transform()->SetParent(area->transform(), false);
        item = area->AddComponent<InteractiveColoringPage>();
        item->renderCamera = snapshot;
        item->targetObject = model;
        experience->coloringPage = item;
        page->SetActive(true);
    }

    // The model fills the middle of the view: a point left and right of its centre.
    static Color32 Left(const Image& image) { return PixelAt(image, kWidth / 2 - 6, kHeight / 2); }
    static Color32 Right(const Image& image) { return PixelAt(image, kWidth / 2 + 6, kHeight / 2); }

    MeshRenderer* print = nullptr;
    Camera* snapshot = nullptr;
    std::shared_ptr<Material> plainWhite;
    GameObject* model = nullptr;
    ColoringExperience* experience = nullptr;
    InteractiveColoringPage* item = nullptr;
};

TEST_F(ColoringPageTest, TheModelWearsTheSnapshotOfThePrintAndKeepsItAfterTheCameraIsOff) {
    Frame();
    EXPECT_FALSE(snapshot->enabled()) << "off until the snapshot";
    EXPECT_EQ(renderer->stats().cameras, 1);
    EXPECT_EQ(item->pageManager(), experience);

    item->Clicked();
    EXPECT_TRUE(model->activeSelf());
    EXPECT_FALSE(item->Outline()->activeSelf());
    EXPECT_TRUE(item->IsTriggered());
    EXPECT_EQ(model->transform()->localScale, Vector3::zero) << "it grows from nothing";
    Frame();  // the snapshot frame
    EXPECT_EQ(renderer->stats().cameras, 2);
    EXPECT_FALSE(snapshot->enabled());
    const auto& worn = item->targetRenderer()->sharedMaterial();
    ASSERT_EQ(worn->mainTexture, snapshot->targetTexture);
    EXPECT_NE(worn, plainWhite) << "the model's own material, not the shared one";
    EXPECT_EQ(plainWhite->mainTexture, nullptr);
    const auto& pixels = snapshot->targetTexture->pixels();
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_TRUE(Near(pixels[16 * 32 + 4], kRed, 10));
    EXPECT_TRUE(Near(pixels[16 * 32 + 28], kBlue, 10));

    for (int i = 0; i < 100; ++i) runtime.Step(1.0 / 30.0);  // past the 3-second grow
    EXPECT_EQ(model->transform()->localScale, Vector3::one);
    // The print changes (the child colours on): the model keeps the colours of the snapshot.
    print->material()->color = Color::green;
    const Image later = Frame();
    EXPECT_EQ(renderer->stats().cameras, 1);
    EXPECT_TRUE(Near(Left(later), kRed, 12));
    EXPECT_TRUE(Near(Right(later), kBlue, 12));
    EXPECT_TRUE(render::test::MatchesReference(later, "coloring_page_model"));
}

TEST_F(ColoringPageTest, LosingThePageMidGrowHidesTheModelAtFullSizeAndLetsItBeChosenAgain) {
    model->transform()->localScale = Vector3{2, 2, 2};
    item->Clicked();
    for (int i = 0; i < 30; ++i) Frame();  // a second of the grow
    item->TargetLost();
    EXPECT_FALSE(model->activeSelf());
    EXPECT_FALSE(item->gameObject()->activeSelf());
    EXPECT_FALSE(item->IsTriggered());
    EXPECT_TRUE(item->Outline()->activeSelf());
    EXPECT_EQ(model->transform()->localScale, (Vector3{2, 2, 2})) << "not stuck at its size of the moment";

    item->gameObject()->SetActive(true);
    item->Clicked();
    for (int i = 0; i < 100; ++i) runtime.Step(1.0 / 30.0);
    EXPECT_EQ(model->transform()->localScale, (Vector3{2, 2, 2}));
    item->TurnOffTarget();
    EXPECT_FALSE(model->activeSelf());
    EXPECT_TRUE(item->Outline()->activeSelf());
}

}  // namespace
}  // namespace lp

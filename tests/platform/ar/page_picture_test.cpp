// PagePicture straightens the part of the camera picture where its quad lies: each of its pixels
// is the camera picture at the point of the quad it stands for, head-on or slanted.
#include "platform/ar/page_picture.h"

#include <gtest/gtest.h>

#include "platform/ar/camera_background.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp::ar {
namespace {

// Sets up a camera with a 64 × 48 picture whose colours encode pixel positions, so the colour
// found in a captured area tells which point of the picture it came from.
class PagePictureTest : public ::testing::Test {
protected:
    PagePictureTest() {
        runtime.screen().width = 64;
        runtime.screen().height = 48;
        camera = runtime.CreateGameObject("ARCamera")->AddComponent<Camera>();
        camera->gameObject()->tag = Camera::kMainCameraTag;
        // The camera picture: each pixel tells where it is, red across and green up.
        const std::shared_ptr<Texture>& frame = camera->gameObject()->AddComponent<CameraBackgroundBehaviour>()->texture();
        frame->Resize(64, 48);
        // The largest values are 63 × 4 = 252 and 47 × 5 = 235, which fit in a byte; a bigger
        // picture would wrap and repeat colours.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) frame->pixels()[y * 64 + x] = Color32{uint8_t(x * 4), uint8_t(y * 5), 0, 255};
    }
    PagePicture* Area(const Vector3& position, const Vector3& euler, const Vector3& scale) {
        GameObject* area = runtime.CreateGameObject("Area");
        // The object stays inactive until its transform and resolution are set, so activation
        // already finds the final values.
        area->SetActive(false);
        area->transform()->localPosition = position;
        area->transform()->SetLocalEulerAngles(euler);
        area->transform()->localScale = scale;
        auto* picture = area->AddComponent<PagePicture>();
        picture->resolution = 16;
        area->SetActive(true);
        return picture;
    }
    // The camera picture's pixel under a world point.
    Color32 Seen(const Vector3& world) const {
        // Cutting off the fraction picks the pixel that holds the point: (10.7, 5.2) becomes red
        // 40, green 25, by the same rule as the constructor's.
        const Vector3 at = camera->WorldToScreenPoint(world);
        return Color32{uint8_t(static_cast<int>(at.x) * 4), uint8_t(static_cast<int>(at.y) * 5), 0, 255};
    }
    static void ExpectNear(Color32 a, Color32 b) {
        // One pixel is a step of 4 in red and 5 in green, so an error of one pixel passes and one
        // of two, 8 or 10, does not.
        EXPECT_NEAR(a.r, b.r, 6);
        EXPECT_NEAR(a.g, b.g, 6);
    }

    Runtime runtime;
    Camera* camera = nullptr;
};

TEST_F(PagePictureTest, EachPixelIsThePictureWhereItsPointOfTheQuadIsSeen) {
    struct Case {
        const char* name;
        Vector3 position, euler, scale;
    };
    const Case cases[] = {{"head-on", {0.2f, -0.1f, 2.f}, {0, 0, 0}, {0.8f, 0.4f, 1}},
                          {"slanted away", {0.f, 0.f, 2.5f}, {50, 20, 0}, {1.f, 0.6f, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagePicture* area = Area(c.position, c.euler, c.scale);
        ASSERT_TRUE(area->Capture());
        const Texture& picture = *area->picture();
        ASSERT_EQ(picture.width(), 16);
        const int height = picture.height();
        // The height follows the quad's shape: 16 / (0.8 / 0.4) = 8 rows, and 16 / (1 / 0.6) =
        // 9.6, rounded to 10.
        EXPECT_EQ(height, static_cast<int>(std::lround(16 / (c.scale.x / c.scale.y))));
        for (const auto& [px, py] : {std::pair{0, 0}, std::pair{15, height - 1}, std::pair{8, height / 2}, std::pair{3, height - 2}}) {
            // Takes the pixel's centre in the quad's local space, which runs from -0.5 to 0.5: px
            // 0 gives 0.5 / 16 - 0.5 = -0.469.
            const Vector3 local{(px + 0.5f) / 16 - 0.5f, (py + 0.5f) / static_cast<float>(height) - 0.5f, 0.f};
            ExpectNear(picture.pixels()[py * 16 + px], Seen(area->transform()->TransformPoint(local)));
        }
    }
}

TEST_F(PagePictureTest, AnAreaBehindTheCameraKeepsItsLastPicture) {
    PagePicture* area = Area({0, 0, 2}, {0, 0, 0}, {0.5f, 0.5f, 1});
    ASSERT_TRUE(area->Capture());
    const uint64_t revision = area->picture()->revision();
    area->transform()->localPosition = {0, 0, -2};
    EXPECT_FALSE(area->Capture());
    // An unchanged revision shows that the failed capture did not touch the picture.
    EXPECT_EQ(area->picture()->revision(), revision);
}

TEST_F(PagePictureTest, ItIsMadeOnlyInTheFramesACameraDrawsItsLayer) {
    // All layers except 8, the one the area is put on below.
    camera->cullingMask = LayerMask{~(1 << 8)};
    PagePicture* area = Area({0, 0, 2}, {0, 0, 0}, {0.5f, 0.5f, 1});
    area->gameObject()->layer = 8;
    // The count is taken after activation, so only captures made by the steps that follow are
    // measured.
    const uint64_t made = area->picture()->revision();
    runtime.Step(0.02);
    EXPECT_EQ(area->picture()->revision(), made) << "the AR camera does not draw it";

    auto* snapshot = runtime.CreateGameObject("Snapshot")->AddComponent<Camera>();
    snapshot->cullingMask = LayerMask{1 << 8};
    runtime.Step(0.02);
    // Exactly one more: a single step with a camera that draws layer 8 makes the picture once.
    EXPECT_EQ(area->picture()->revision(), made + 1);
    snapshot->SetEnabled(false);
    runtime.Step(0.02);
    EXPECT_EQ(area->picture()->revision(), made + 1) << "kept as it was";
}

}  // namespace
}  // namespace lp::ar

// What surrounds the scene: the AR camera's picture behind it, and 360-degree pictures on the
// inside of a sphere around the viewer.
#include <gtest/gtest.h>

#include "platform/ar/camera_background.h"
#include "platform/ar/tracking.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "screenshot.h"

namespace lp::render::test {
namespace {

constexpr Color32 kGreen{0, 255, 0, 255}, kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

class BackgroundsTest : public ScreenshotTest {};

// A camera frame of `width` x `height` whose outer `border` pixels all round are green, the
// rest white, with a red dot at its centre.
std::shared_ptr<Texture> CameraFrame(int width, int height, int border) {
    auto frame = Texture::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            const bool centre = std::abs(x - width / 2) < 2 && std::abs(y - height / 2) < 2;
            frame->pixels()[static_cast<size_t>(y * width + x)] = edge ? kGreen : centre ? kRed : kWhite;
        }
    frame->Apply();
    return frame;
}

// The picture covers the view with its aspect kept: a wider picture loses its left and right
// edges, a taller one its top and bottom, and its middle stays in the middle.
TEST_F(BackgroundsTest, TheCameraPictureCoversTheViewKeepingItsAspect) {
    Camera* camera = AddCamera("ARCamera", {0, 0, 0});
    auto* background = camera->gameObject()->AddComponent<ar::CameraBackgroundBehaviour>();
    struct Case { const char* name; int width, height; };
    for (const Case& c : {Case{"wider", 120, 40}, Case{"taller", 40, 80}}) {
        ar::TrackingState state;
        state.frame = CameraFrame(c.width, c.height, 6);
        background->UpdateCameraBackground(state);
        const Image image = Frame();
        if (c.width > c.height) {  // 3:1 into 3:2: a third of the width shows
            EXPECT_TRUE(Near(PixelAt(image, 0, kHeight / 3), kWhite)) << c.name;
            EXPECT_TRUE(Near(PixelAt(image, kWidth - 1, kHeight / 3), kWhite)) << c.name;
            EXPECT_TRUE(Near(PixelAt(image, kWidth / 3, 0), kGreen)) << c.name;
        } else {  // 1:2 into 3:2: a third of the height shows
            EXPECT_TRUE(Near(PixelAt(image, kWidth / 3, 0), kWhite)) << c.name;
            EXPECT_TRUE(Near(PixelAt(image, kWidth / 3, kHeight - 1), kWhite)) << c.name;
            EXPECT_TRUE(Near(PixelAt(image, 0, kHeight / 3), kGreen)) << c.name;
        }
        EXPECT_TRUE(Near(PixelAt(image, kWidth / 2, kHeight / 2), kRed)) << c.name;
        EXPECT_EQ(renderer->stats().textureUploads, 1) << c.name << ": the new frame, once";
    }
    Frame();
    EXPECT_EQ(renderer->stats().textureUploads, 0) << "no new frame, nothing to upload";
}

TEST_F(BackgroundsTest, TheScenesDrawOverTheCameraPicture) {
    Camera* camera = AddCamera("ARCamera", {0, 0, -3});
    auto* background = camera->gameObject()->AddComponent<ar::CameraBackgroundBehaviour>();
    ar::TrackingState state;
    state.frame = CameraFrame(64, 48, 4);
    background->UpdateCameraBackground(state);
    auto* cube = AddObject("Cube", {0, 0, 0}, {-30, -40, 0})->AddComponent<MeshRenderer>();
    cube->mesh = Mesh::Primitive(PrimitiveType::Cube);
    cube->SetSharedMaterial(Coloured({0.2f, 0.4f, 1.f, 1.f}));
    EXPECT_TRUE(MatchesReference(Frame(), "camera_picture_behind_cube"));
}

// From the centre of the inside sphere, the middle of an equirectangular picture is straight
// ahead, and the picture reads left to right as it does flat.
TEST_F(BackgroundsTest, TheInsideSphereShowsA360PictureAroundTheViewer) {
    AddCamera("Viewer", {0, 0, 0});
    auto picture = PaintTexture("pics/pano.png", 64, 32, [](int x, int y) {
        if (y < 8) return kGreen;                // the top quarter: the sky, above 45 degrees
        return x < 32 ? kRed : kBlue;            // left half red, right half blue
    });
    auto* sphere = AddObject("Sphere", {0, 0, 0}, {}, {10, 10, 10})->AddComponent<MeshRenderer>();
    sphere->mesh = Mesh::Primitive(PrimitiveType::InsideSphere);
    sphere->SetSharedMaterial(Coloured(Color::white, "unlit"));
    sphere->material()->mainTexture = picture;
    const Image image = Frame();
    EXPECT_TRUE(MatchesReference(image, "inside_sphere_360"));
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 4, kHeight / 2), kRed));
    EXPECT_TRUE(Near(PixelAt(image, kWidth * 3 / 4, kHeight / 2), kBlue));
    // Looking 70 degrees up: the sky.
    Camera::allCameras()[0]->transform()->localRotation = Quaternion::LookRotation({0.f, 0.94f, 0.342f});
    EXPECT_TRUE(Near(PixelAt(Frame(), kWidth / 2, kHeight / 2), kGreen));
}

}  // namespace
}  // namespace lp::render::test

// A small VR scene drawn in each display mode: the phone fills the screen with its mono camera;
// the headset splits it into the two eye pictures of a cardboard viewer, meeting at the centre
// line and standing on the lower edge, each seeing the scene from its own eye.
#include <gtest/gtest.h>

#include "app/vr/joogle_cardboard_rig.h"
#include "app/vr/stereo_vr_helper.h"
#include "app/vr/xr_helper.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/render/screenshot.h"

namespace lp {
namespace {

using render::Image;
using render::test::Near;
using render::test::PixelAt;

constexpr Color kSky{0.2f, 0.5f, 0.9f, 1.f};
constexpr Color32 kSky32{51, 128, 230, 255}, kScreenBlack{0, 0, 0, 255};

class StereoSplitTest : public render::test::ScreenshotTest {
protected:
    // The 96 x 64 picture as a 6 x 4 inch screen: each eye 0.4375 wide and 0.625 high.
    void Build(bool stereo) {
        runtime.screen().dpi = 16;
        XRHelper::SetStereoMode(stereo);
        GameObject* mono = AddCamera("Mono", {0, 0, -3}, Vector3::forward, kSky)->gameObject();
        GameObject* rig = AddObject("Rig", {0, 0, -3});
        rig->SetActive(false);
        auto* cardboard = rig->AddComponent<JoogleCardboardRig>();
        for (const float side : {-1.f, 1.f}) {
            Camera* eye = AddCamera(side < 0 ? "LeftEye" : "RightEye", {side * 0.3f, 0, -3}, Vector3::forward, kSky);
            eye->transform()->SetParent(rig->transform(), true);
            (side < 0 ? cardboard->leftEyeCamera : cardboard->rightEyeCamera) = eye;
        }
        GameObject* helperObject = AddObject("Helper", {0, 0, 0});
        helperObject->SetActive(false);
        auto* helper = helperObject->AddComponent<StereoVRHelper>();
        helper->monoCamera = mono;
        helper->stereoCamera = rig;
        helperObject->SetActive(true);

        const Color colours[] = {Color::red, Color::yellow, Color::green};
        for (int i = 0; i < 3; ++i) {
            auto* cube = AddObject("Cube", {static_cast<float>(i - 1) * 0.9f, 0, 0}, {20, 35, 0}, Vector3::one * 0.6f)
                             ->AddComponent<MeshRenderer>();
            cube->mesh = Mesh::Primitive(PrimitiveType::Cube);
            cube->SetSharedMaterial(Coloured(colours[i]));
        }
    }
};

TEST_F(StereoSplitTest, TheHeadsetSplitsTheScreenIntoTwoEyesMeetingAtTheCentre) {
    Build(true);
    const Image image = Frame();
    EXPECT_EQ(renderer->stats().cameras, 2);
    // Each eye: 42 pixels wide (0.4375 of 96), 40 high (0.625 of 64), from the lower edge.
    EXPECT_TRUE(Near(PixelAt(image, 7, 63), kSky32)) << "the left eye's lower left corner";
    EXPECT_TRUE(Near(PixelAt(image, 4, 63), kScreenBlack)) << "outside the viewer";
    EXPECT_TRUE(Near(PixelAt(image, 88, 63), kSky32)) << "the right eye's lower right corner";
    EXPECT_TRUE(Near(PixelAt(image, 92, 63), kScreenBlack));
    EXPECT_TRUE(Near(PixelAt(image, 7, 25), kSky32)) << "the eyes' top row";
    EXPECT_TRUE(Near(PixelAt(image, 7, 22), kScreenBlack)) << "above the viewer";
    EXPECT_TRUE(render::test::MatchesReference(image, "stereo_split_headset"));
}

TEST_F(StereoSplitTest, ThePhoneShowsTheMonoCameraOnTheWholeScreen) {
    Build(false);
    const Image image = Frame();
    EXPECT_EQ(renderer->stats().cameras, 1);
    EXPECT_TRUE(Near(PixelAt(image, 1, 1), kSky32));
    EXPECT_TRUE(Near(PixelAt(image, 94, 62), kSky32));
    EXPECT_TRUE(render::test::MatchesReference(image, "stereo_split_phone"));
}

}  // namespace
}  // namespace lp

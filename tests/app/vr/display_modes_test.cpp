// The display-mode components on their own: the XR device switch's timing, the gyroscope
// camera's heading offset and sphere yaw, the AR scene's rig in each display mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/vr/gyro_controller.h"
#include "app/vr/stereo_ar_helper.h"
#include "app/vr/xr_helper.h"
#include "platform/device/xr_device.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/render_texture.h"
#include "platform/engine/runtime.h"

namespace lp {
namespace {

// Drives three display-mode components through a real Runtime and checks the state they leave
// behind. An XR mode change is requested and stepped until its callback has fired; a gyroscope
// camera is fed chosen attitudes and its resulting rotation compared; an AR helper is woken under
// different mode flags. Both camera helpers are configured on an inactive object and then
// activated, because waking is when they read their fields. The device, the mode flags and the
// corrective rotation are reached through static calls, so the tests set the values they depend on
// first.
constexpr double kFrame = 0.02;

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// One requested switch and its outcome. switchesAtOnce separates a callback made inside SetXRMode
// from one made during the following frames; renderingAfter is compared with the device's enabled
// flag, which the test clears beforehand.
struct SwitchCase {
    const char* name;
    const char* loadedBefore;  // "" for none
    XRHelper::XRMode mode;
    bool switchesAtOnce;
    const char* loadedAfter;
    bool renderingAfter;
};

class SetXRModeTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SetXRModeTest, SwitchesAFrameLaterUnlessTheDeviceIsThere) {
    const SwitchCase& c = GetParam();
    Runtime runtime;
    // The step lets the initial load finish before the switch is requested. Rendering is then
    // turned off, so finding it on at the end proves that the switch did it.
    XRDevice::LoadDeviceByName(c.loadedBefore);
    runtime.Step(kFrame);
    XRDevice::SetEnabled(false);

    int switched = 0;
    XRHelper::SetXRMode(c.mode, [&switched] { ++switched; });
    EXPECT_EQ(switched, c.switchesAtOnce ? 1 : 0) << "onSwitch inside the call only when nothing needs loading";
    EXPECT_NE(runtime.scenes().activeScene().roots.size(), 0u);
    // Three frames are more than the switch needs, so a callback fired twice would show up as a
    // count of 2.
    for (int i = 0; i < 3; ++i) runtime.Step(kFrame);
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(XRDevice::loadedDeviceName(), c.loadedAfter);
    EXPECT_EQ(XRDevice::enabled(), c.renderingAfter);
    EXPECT_EQ(runtime.FindObjectOfType<XRHelper>(true), nullptr) << "its carrier goes once the switch is done";
}

// CardboardThereAlready ends with rendering off because the immediate path leaves the device's
// enabled flag alone, whereas LoadsCardboard turns it on. The value 7 matches no tested mode: it
// takes the deferred path and ends with no device, like an unload.
INSTANTIATE_TEST_SUITE_P(Modes, SetXRModeTest,
                         ::testing::Values(SwitchCase{"LoadsCardboard", "", XRHelper::XRMode::CARDBOARD, false, "cardboard", true},
                                           // Loaded as "cardboard": the same device in another case, so left as it is.
                                           SwitchCase{"CardboardThereAlready", "cardboard", XRHelper::XRMode::CARDBOARD, true, "cardboard", false},
                                           SwitchCase{"Unloads", "cardboard", XRHelper::XRMode::NONE, false, "", false},
                                           SwitchCase{"NothingToUnload", "", XRHelper::XRMode::NONE, true, "", false},
                                           SwitchCase{"UnknownMode", "", static_cast<XRHelper::XRMode>(7), false, "", false}),
                         CaseName<SwitchCase>);

class GyroControllerTest : public ::testing::Test {
protected:
    // The attitude A for which the camera's rotation Qx(90) A Qz(180) is `wanted`.
    static Quaternion AttitudeFor(const Quaternion& wanted) {
        // Solves wanted = Qx(90) A Qz(180) for A by multiplying with the inverses on their own
        // sides. Quaternion products do not commute, so neither factor can move to the other side.
        return Quaternion::Inverse(Quaternion::Euler(90, 0, 0)) * wanted * Quaternion::Inverse(Quaternion::Euler(0, 0, 180));
    }
    static void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
        EXPECT_LT(Quaternion::Angle(a, b), 0.01f) << a.eulerAngles().x << " " << a.eulerAngles().y << " " << a.eulerAngles().z;
    }
    // Set up on an inactive object, woken by its activation as scene loading does.
    GyroController* Camera(float androidCorrection, Transform* sphere = nullptr) {
        GameObject* head = runtime.CreateGameObject("Head");
        head->SetActive(false);
        auto* gyro = head->AddComponent<GyroController>();
        gyro->androidCorrection = androidCorrection;
        gyro->sphere = sphere;
        head->SetActive(true);
        return gyro;
    }
    Runtime runtime;
};

TEST_F(GyroControllerTest, TheHeadingOneFrameInBecomesStraightAheadWithTheFullAngleWhenPitched) {
    runtime.input().gyro().enabled = true;
    // Facing world forward but pitched 30 degrees up: the offset is the full angle, signed +.
    const Quaternion pitchedUp = Quaternion::Euler(-30, 0, 0);
    // Set before the camera exists, so that the measuring frame already sees this attitude.
    runtime.input().SetGyroAttitude(AttitudeFor(pitchedUp));
    GyroController* gyro = Camera(5.f);
    runtime.Step(kFrame);
    EXPECT_EQ(gyro->angleOffset, 0.f) << "measured a frame after the start";
    runtime.Step(kFrame);
    // The offset is 30 degrees between the view and world forward plus the correction of 5, giving
    // 35. A pure heading would have been 0 here, since the pitch alone makes up the angle.
    EXPECT_NEAR(gyro->angleOffset, 35.f, 1e-3f);
    runtime.Step(kFrame);
    ExpectSameRotation(gyro->transform()->localRotation, Quaternion::Euler(0, -35, 0) * pitchedUp);

    // Turning the head 50 degrees right turns the camera with it, offset kept.
    const Quaternion turned = Quaternion::Euler(0, 50, 0) * pitchedUp;
    // The view is now further from world forward than 30 degrees, so an offset measured again
    // would no longer be 35.
    runtime.input().SetGyroAttitude(AttitudeFor(turned));
    runtime.Step(kFrame);
    EXPECT_NEAR(gyro->angleOffset, 35.f, 1e-3f);
    ExpectSameRotation(gyro->transform()->localRotation, Quaternion::Euler(0, -35, 0) * turned);
}

TEST_F(GyroControllerTest, TheSphereTakesTheHandedYawAndASceneWithoutOneForgetsIt) {
    // A static value that outlives the camera, which is how one scene hands its yaw to the next.
    // No frame is stepped below: the sphere turns during activation.
    GyroController::correctiveRotation() = 35.f;
    GameObject* sphere = runtime.CreateGameObject("Sphere");
    Camera(0.f, sphere->transform());
    ExpectSameRotation(sphere->transform()->rotation(), Quaternion::Euler(0, 35, 0));
    EXPECT_EQ(GyroController::correctiveRotation(), 35.f) << "kept for the next scene";
    EXPECT_TRUE(runtime.input().gyro().enabled) << "switched off and on again";

    // A camera without a sphere resets the shared yaw to 0, so the sphere made afterwards stays
    // unrotated.
    Camera(0.f);
    EXPECT_EQ(GyroController::correctiveRotation(), 0.f);
    GameObject* later = runtime.CreateGameObject("Later");
    Camera(0.f, later->transform());
    ExpectSameRotation(later->transform()->rotation(), Quaternion::identity);
}

struct ModeCase {
    const char* name;
    bool isStereo, mixedMode, rigActive;
};
class StereoARHelperTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StereoARHelperTest, OnlyHeadsetModeDrawsTheARCameraIntoTheRig) {
    const ModeCase& c = GetParam();
    Runtime runtime;
    // Both flags are written in every case, so nothing carries over from the previous one, and
    // they must be set before the helper wakes.
    XRHelper::SetStereoMode(c.isStereo);
    XRHelper::SetMixedMode(c.mixedMode);
    auto* camera = runtime.CreateGameObject("ARCamera")->AddComponent<lp::Camera>();
    GameObject* rig = runtime.CreateGameObject("Rig");
    GameObject* carrier = runtime.CreateGameObject("Helper");
    carrier->SetActive(false);
    auto* helper = carrier->AddComponent<StereoARHelper>();
    helper->arCamera = camera;
    helper->arRenderTexture = RenderTexture::Create(64, 32);
    helper->stereoCameraRig = rig;
    carrier->SetActive(true);
    // The rig and the camera's target texture go together: either the rig is active and the camera
    // draws into the texture, or neither holds.
    EXPECT_EQ(rig->activeSelf(), c.rigActive);
    EXPECT_EQ(camera->targetTexture != nullptr, c.rigActive);
}

INSTANTIATE_TEST_SUITE_P(Modes, StereoARHelperTest,
                         ::testing::Values(ModeCase{"Phone", false, false, false}, ModeCase{"Headset", true, false, true},
                                           ModeCase{"Mixed", true, true, false},
                                           // Mixed without stereo is phone mode.
                                           ModeCase{"MixedWithoutStereo", false, true, false}),
                         CaseName<ModeCase>);

}  // namespace
}  // namespace lp

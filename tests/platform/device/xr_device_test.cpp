/*
 * Checks how a screen is divided between the two eyes of a viewer, when a request to load an XR
 * device takes effect, and when the gyroscope reports. The viewport tests are plain arithmetic on
 * sizes. The others need a Runtime, since a request or a sensor value is only looked at after a
 * Step.
 */
#include "platform/device/xr_device.h"

#include <gtest/gtest.h>

#include "platform/device/gyroscope.h"
#include "platform/engine/runtime.h"

namespace lp {
namespace {

TEST(CardboardEyeViewports, SplitTheWorkedScreenAtItsCentreLine) {
    // 2400 x 1080 pixels at 400 dpi is 6 x 2.7 inches; the viewer is 5.25 x 2.5.
    const EyeViewports eyes = CardboardEyeViewports(2400, 1080, 400.f, 5.25f, 2.5f);
    // In inches, the margin is (6 - 5.25) / 2 = 0.375, and 0.375 / 6 = 0.0625. Each eye is 2.625 /
    // 6 = 0.4375 wide and 2.5 / 2.7 = 0.9259 high.
    EXPECT_FLOAT_EQ(eyes.left.x, 0.0625f);
    EXPECT_FLOAT_EQ(eyes.left.z, 0.4375f);
    EXPECT_FLOAT_EQ(eyes.left.w, 0.9259259f);
    EXPECT_FLOAT_EQ(eyes.right.x, 0.5f);
    EXPECT_FLOAT_EQ(eyes.right.z, 0.4375f);
    EXPECT_EQ(eyes.left.y, 0.f);
    EXPECT_EQ(eyes.right.y, 0.f);
    EXPECT_FLOAT_EQ(eyes.left.x + eyes.left.z, eyes.right.x) << "the eyes meet at the centre";
}

TEST(CardboardEyeViewports, AScreenNarrowerThanTheViewerIsNotClamped) {
    // 1000 x 500 at 250 dpi: 4 x 2 inches; each eye is wider than half the screen, and taller.
    const EyeViewports eyes = CardboardEyeViewports(1000, 500, 250.f, 5.25f, 2.5f);
    // Each eye is 2.625 / 4 = 0.65625 wide, so the left one starts at 0.5 - 0.65625 = -0.15625,
    // off the screen.
    EXPECT_FLOAT_EQ(eyes.left.z, 0.65625f);
    EXPECT_FLOAT_EQ(eyes.left.x, -0.15625f);
    EXPECT_FLOAT_EQ(eyes.right.w, 1.25f);
}

TEST(XRDevice, ALoadTakesEffectTheNextFrameWhateverTheLetterCase) {
    Runtime runtime;
    EXPECT_EQ(XRDevice::loadedDeviceName(), "");
    XRDevice::LoadDeviceByName("Cardboard");
    EXPECT_EQ(XRDevice::loadedDeviceName(), "") << "not before the next frame";
    runtime.Step(0.02);
    EXPECT_EQ(XRDevice::loadedDeviceName(), "cardboard");
    EXPECT_FALSE(XRDevice::cardboardActive()) << "rendering is a switch of its own";
    XRDevice::SetEnabled(true);
    EXPECT_TRUE(XRDevice::cardboardActive());

    XRDevice::LoadDeviceByName("Cardboard");
    XRDevice::LoadDeviceByName("");  // the last request of the frame wins
    runtime.Step(0.02);
    EXPECT_EQ(XRDevice::loadedDeviceName(), "");
    EXPECT_FALSE(XRDevice::cardboardActive());
}

// Cardboard is loaded first, so the empty name shows that the unknown one replaced it.
TEST(XRDevice, AnUnknownDeviceLoadsNothing) {
    Runtime runtime;
    XRDevice::LoadDeviceByName("cardboard");
    runtime.Step(0.02);
    XRDevice::LoadDeviceByName("daydream");
    runtime.Step(0.02);
    EXPECT_EQ(XRDevice::loadedDeviceName(), "");
}

TEST(DeviceGyroscope, ReportsTheAttitudeOnlyWhileOn) {
    Runtime runtime;
    const Quaternion turned = Quaternion::Euler(0, 40, 0);
    runtime.input().SetGyroAttitude(turned);
    runtime.Step(0.02);
    // Still the identity, though a turn was set; 40 degrees would give a w near 0.94.
    EXPECT_FLOAT_EQ(DeviceGyroscope::attitude().w, 1.f);
    DeviceGyroscope::SetEnabled(true);
    runtime.Step(0.02);
    EXPECT_FLOAT_EQ(DeviceGyroscope::attitude().y, turned.y);
    EXPECT_TRUE(DeviceGyroscope::enabled());
}

}  // namespace
}  // namespace lp

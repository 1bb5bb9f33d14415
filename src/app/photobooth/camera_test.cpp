/*
 * Shows one live camera on a background image and switches between front and back. Start and
 * switchCamera each look for the first device on the wanted side, create its feed and pass it to
 * Show, which starts it and sets camAvailable. Update does nothing until that flag is set; after
 * that it drives the feed and keeps the image's shape and rotation in step with it.
 */
#include "app/photobooth/camera_test.h"

#include "platform/ar/camera/device_cameras.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/services/log.h"
#include "platform/engine/transform.h"

namespace lp {

namespace {
const char* TrueFalse(bool value) { return value ? "True" : "False"; }
}  // namespace

// cameraTexture must not be null here; both callers test it first.
void cameraTest::Show() {
    cameraTexture->Start();
    if (RawImage* image = background.get()) image->texture = cameraTexture->texture();
    camAvailable = true;
}

void cameraTest::Start() {
    if (RawImage* image = background.get()) defaultBackground = image->texture;
    const std::vector<ar::CameraDevice> devices = ar::DeviceCameras::Get().devices();
    if (devices.empty()) return;
    const ScreenState& screen = Runtime::Current().screen();
    for (const ar::CameraDevice& device : devices)
        if (device.isFrontFacing == frontFacing) {
            // The screen's size is passed along as the size wanted for the feed.
            cameraTexture = std::make_unique<ar::LiveCameraFeed>(device.name, screen.width, screen.height);
            break;
        }
    if (RawImage* image = background.get()) image->transform()->localScale = {-1.f, 1.f, 1.f};
    if (cameraTexture) Show();
}

void cameraTest::Update() {
    if (!camAvailable || !cameraTexture) return;
    cameraTexture->Update();
    // The height test avoids dividing by zero while the feed has no size; a 1280x720 feed gives a
    // ratio of about 1.78. The ratio is set on every update, so it follows a feed whose size
    // changes.
    if (AspectRatioFitter* fitter = fit.get(); fitter && cameraTexture->height() > 0)
        fitter->aspectRatio = static_cast<float>(cameraTexture->width()) / static_cast<float>(cameraTexture->height());
    if (RawImage* image = background.get())
        image->transform()->SetLocalEulerAngles({0.f, 0.f, static_cast<float>(-cameraTexture->videoRotationAngle())});
}

void cameraTest::switchCamera() {
    // Flipped before the search, so the loop below looks for the side now wanted.
    frontFacing = !frontFacing;
    if (RawImage* image = background.get()) defaultBackground = image->texture;
    const std::vector<ar::CameraDevice> devices = ar::DeviceCameras::Get().devices();
    if (devices.empty()) return;
    if (cameraTexture) cameraTexture->Stop();
    // Dropping the old feed lets the null test after the loop tell whether a new camera was found.
    cameraTexture.reset();
    camAvailable = false;
    const ScreenState& screen = Runtime::Current().screen();
    for (const ar::CameraDevice& device : devices) {
        float scaleX = 0.f;
        if (device.isFrontFacing && frontFacing) {
            LogInfo("Using front cam");
            scaleX = -1.f;
        } else if (!device.isFrontFacing && !frontFacing) {
            LogInfo("Using back cam");
            scaleX = 1.f;
        } else {
            // With frontFacing now false, a front camera logs "True False" and is passed over; the
            // first back camera then matches and ends the loop.
            LogInfo(std::string(TrueFalse(device.isFrontFacing)) + " " + TrueFalse(frontFacing));
            continue;
        }
        cameraTexture = std::make_unique<ar::LiveCameraFeed>(device.name, screen.width, screen.height);
        if (RawImage* image = background.get()) image->transform()->localScale = {scaleX, 1.f, 1.f};
        break;
    }
    // No camera is on the wanted side: camAvailable stays false, so Update leaves the image alone.
    if (!cameraTexture) {
        LogInfo("Cam Texture = null");
        return;
    }
    Show();
}

void cameraTest::OnDisable() {
    if (cameraTexture) cameraTexture->Stop();
}

namespace {
[[maybe_unused]] const auto registration = Register<cameraTest>("cameraTest")
    .About("A plain live-camera view with a front/back switch, apart from the photo booth")
    .Field("background", &cameraTest::background)
        .About("the RawImage that shows the feed")
    .Field("fit", &cameraTest::fit)
        .About("the AspectRatioFitter that keeps the background at the feed's shape")
    .Field("frontFacing", &cameraTest::frontFacing)
        .About("which camera to show: the front one (true) or the back one")
    .State("camAvailable", &cameraTest::camAvailable)
    .StateProperty("feedDevice", [](const cameraTest& c) { return c.cameraTexture ? c.cameraTexture->deviceName() : std::string(); })
    .Op("switchCamera", &cameraTest::switchCamera)
        .About("shows the other camera");
}  // namespace

}  // namespace lp

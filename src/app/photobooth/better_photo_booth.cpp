/*
 * Takes the booth from the camera permission to a saved picture. OpenCamera settles permission and
 * device, activates the object and calls StartFeed, which puts a new LiveCameraFeed behind the
 * overlay; Update then drives that feed each frame. StartFeed also starts two coroutines: Layout
 * fits the picture to the canvas, and Cooldown reopens the canSwitchCameras gate that StartFeed
 * has closed. TakePhoto and WriteTextureToGallery are separate steps, so the caller holds the
 * photo between them.
 */
#include "app/photobooth/better_photo_booth.h"

#include <cmath>

#include "platform/ar/camera/device_cameras.h"
#include "platform/ar/runtime_permissions.h"
#include "platform/device/camera_capture.h"
#include "platform/device/gallery_saver.h"
#include "platform/device/texture_png.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

namespace {

// Of 0, 90, 180 and 270, the nearest to `angle`; the first on a tie.
int NearestQuarter(int angle) {
    // For 100 the distances are 100, 10, 80 and 170, so 90 wins. For 45 the strict comparison
    // keeps 0.
    int best = 0;
    for (int quarter : {90, 180, 270})
        if (std::abs(angle - quarter) < std::abs(angle - best)) best = quarter;
    return best;
}

}  // namespace

void BetterPhotoBooth::Awake() { gameObject()->SetActive(false); }

void BetterPhotoBooth::Update() {
    if (wcTex) wcTex->Update();
}

// The cooldown routine ends with the object's deactivation: a closed booth may switch again.
void BetterPhotoBooth::OnDisable() { canSwitchCameras = true; }

void BetterPhotoBooth::OpenCamera(bool preferFrontFacing, const Action& onPermissionsDeclined) {
    ar::RuntimePermissions& permissions = ar::RuntimePermissions::Get();
    ar::PermissionResult answer = permissions.Check(kCameraPermission);
    // Only ShouldAsk leads to a request; any other answer that is not Granted goes straight to the
    // refusal below.
    if (answer == ar::PermissionResult::ShouldAsk) answer = permissions.Request(kCameraPermission);
    if (answer != ar::PermissionResult::Granted) {
        // Set before the callback runs, so the callback can already read the reason through
        // problem().
        problem_ = "The camera may not be used";
        Invoke(onPermissionsDeclined);
        return;
    }
    const std::vector<ar::CameraDevice> devices = ar::DeviceCameras::Get().devices();
    // The callback is for a refused permission only; a missing camera shows in problem() and the
    // log.
    if (devices.empty()) {
        problem_ = "No camera found";
        Runtime::Current().log().Warning("Photo booth: no camera found");
        return;
    }
    problem_.clear();
    // Activation comes before StartFeed, because the coroutines started there end when the object
    // is deactivated.
    gameObject()->SetActive(true);
    // Index 0 is the fallback when no camera faces the wanted way. With a back and then a front
    // camera, true picks index 1 and false picks 0.
    wcTexIndex = 0;
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].isFrontFacing == preferFrontFacing) {
            wcTexIndex = static_cast<int>(i);
            break;
        }
    StartFeed();
}

void BetterPhotoBooth::StartFeed() {
    if (!canSwitchCameras) return;
    // The old feed is stopped before the assignment below destroys it.
    if (wcTex) wcTex->Stop();
    const std::vector<ar::CameraDevice> devices = ar::DeviceCameras::Get().devices();
    if (devices.empty()) return;
    // The device list is read afresh and may have shrunk since the index was chosen: index 2 with
    // two cameras left becomes 0.
    if (wcTexIndex < 0 || static_cast<size_t>(wcTexIndex) >= devices.size()) wcTexIndex = 0;
    const ar::CameraDevice& device = devices[static_cast<size_t>(wcTexIndex)];
    frontFacingInUse_ = device.isFrontFacing;
    wcTex = std::make_unique<ar::LiveCameraFeed>(device.name);
    if (RawImage* image = webcamImage.get()) image->texture = wcTex->texture();
    wcTex->Start();
    canSwitchCameras = false;
    StartCoroutine(Cooldown());
    StartCoroutine(Layout());
}

Routine BetterPhotoBooth::Cooldown() {
    co_await WaitSeconds(1.0);
    canSwitchCameras = true;
}

Routine BetterPhotoBooth::Layout() {
    co_await EndOfFrame();
    RawImage* image = webcamImage.get();
    // A feed without a width is not laid out, which also keeps zero out of the division below.
    if (!image || !wcTex || wcTex->width() <= 0) co_return;
    const int angle = wcTex->videoRotationAngle();
    image->transform()->SetLocalEulerAngles({0.f, 0.f, static_cast<float>(-angle)});
    const int quarter = NearestQuarter(angle);
    Vector2 canvas = photoBoothCanvas ? photoBoothCanvas->size : Vector2{};
    // At a quarter turn the picture's own width runs along the canvas's height, so that is the
    // length to fill.
    const float w = quarter == 90 || quarter == 270 ? canvas.y : canvas.x;
    const auto feedWidth = static_cast<float>(wcTex->width()), feedHeight = static_cast<float>(wcTex->height());
    if (auto* box = image->GetComponent<RectTransform>())
        box->size = {w, (w - feedWidth) / feedWidth * feedHeight + feedHeight};
    // A negative scale mirrors: across for a front camera, and top to bottom when the feed reports
    // that it arrives flipped.
    image->transform()->localScale = {frontFacingInUse_ ? -1.f : 1.f, wcTex->videoVerticallyMirrored() ? -1.f : 1.f, 1.f};
}

void BetterPhotoBooth::CycleCameras() {
    // StartFeed has the same test, but without this one the index would move on while the old feed
    // kept playing.
    if (!canSwitchCameras) return;
    const auto count = static_cast<int>(ar::DeviceCameras::Get().devices().size());
    if (count == 0) return;
    // Wraps round: with three cameras, index 2 is followed by 0.
    wcTexIndex = (wcTexIndex + 1) % count;
    StartFeed();
}

void BetterPhotoBooth::CloseCamera() {
    // The feed is stopped but kept, so feedDevice still names it until the next StartFeed replaces
    // it.
    if (wcTex) wcTex->Stop();
    wcTexIndex = 0;
    gameObject()->SetActive(false);
}

bool BetterPhotoBooth::HasMultipleCameras() const { return ar::DeviceCameras::Get().devices().size() > 1; }

std::shared_ptr<Texture> BetterPhotoBooth::TakePhoto() {
    Camera* camera = photoBoothCamera.get();
    std::shared_ptr<Texture> photo = camera ? device::CaptureCamera(*camera) : nullptr;
    if (!photo) Runtime::Current().log().Error("Photo booth: the photo could not be taken (nothing draws the booth camera)");
    return photo;
}

bool BetterPhotoBooth::WriteTextureToGallery(const Texture& texture) {
    const std::string png = device::EncodeToPNG(texture);
    if (png.empty()) {
        Runtime::Current().log().Error("Photo booth: the photo is empty and was not saved");
        return false;
    }
    // With the default name the pattern is "image {0}.png"; the placeholder is left for the
    // gallery saver to fill.
    const device::GallerySave save = device::GallerySaver::Get().SaveImage(png, albumName, savedImageName + " {0}.png");
    if (!save.saved) Runtime::Current().log().Error(save.error);
    else Runtime::Current().log().Info("Photo booth: saved " + save.file.string());
    return save.saved;
}

namespace {
// OpenCamera has two overloads, so its Op needs the cast to select the one without a callback.
[[maybe_unused]] const auto registration = Register<BetterPhotoBooth>("BetterPhotoBooth")
    .About("The photo booth's camera: permission, front or back camera, the live feed behind the overlay, photos "
           "saved to the gallery")
    .Field("albumName", &BetterPhotoBooth::albumName)
        .About("the gallery album that receives the photos")
    .Field("savedImageName", &BetterPhotoBooth::savedImageName)
        .About("the start of the saved files' names: \"image\" saves \"image 1.png\", \"image 2.png\", …")
    .Field("photoBoothCanvas", &BetterPhotoBooth::photoBoothCanvas)
        .About("the booth's canvas, whose size the feed fills")
    .Field("webcamImage", &BetterPhotoBooth::webcamImage)
        .About("the RawImage that shows the live feed")
    .Field("photoBoothCamera", &BetterPhotoBooth::photoBoothCamera)
        .About("the camera that renders the feed and the overlay for the photo")
    .State("canSwitchCameras", &BetterPhotoBooth::canSwitchCameras)
    .State("wcTexIndex", &BetterPhotoBooth::wcTexIndex)
    .StateProperty("HasMultipleCameras", [](const BetterPhotoBooth& b) { return b.HasMultipleCameras(); })
    .StateProperty("feedPlaying", [](const BetterPhotoBooth& b) { return b.wcTex && b.wcTex->isPlaying(); })
    .StateProperty("feedDevice", [](const BetterPhotoBooth& b) { return b.wcTex ? b.wcTex->deviceName() : std::string(); })
    .Op("OpenCamera", static_cast<void (BetterPhotoBooth::*)(bool)>(&BetterPhotoBooth::OpenCamera))
        .About("opens the front camera (true) or the back one (false), once the camera may be used")
    .Op("CloseCamera", &BetterPhotoBooth::CloseCamera)
        .About("stops the feed and hides the booth")
    .Op("CycleCameras", &BetterPhotoBooth::CycleCameras)
        .About("switches to the next camera (ignored within a second of the last switch)");
}  // namespace

}  // namespace lp

#pragma once
// BetterPhotoBooth: the camera side of the photo booth: the camera permission, the choice of
// camera, the live feed turned and mirrored full width behind the overlay, the photo (the booth
// camera rendered once) and saving it to the gallery. Inactive until a camera is opened.
#include <memory>
#include <string>

#include "platform/ar/camera/live_camera_feed.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/ui/raw_image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/routine/routine.h"

namespace lp {

class BetterPhotoBooth : public Component {
public:
    static constexpr const char* kCameraPermission = "android.permission.CAMERA";

    std::string albumName = "My Album";
    std::string savedImageName = "image";
    Ref<RectTransform> photoBoothCanvas;
    Ref<RawImage> webcamImage;
    Ref<Camera> photoBoothCamera;
    bool canSwitchCameras = true;
    std::unique_ptr<ar::LiveCameraFeed> wcTex;
    int wcTexIndex = 0;

    void OpenCamera(bool preferFrontFacing, const Action& onPermissionsDeclined);
    void OpenCamera(bool preferFrontFacing) { OpenCamera(preferFrontFacing, nullptr); }
    void CloseCamera();
    void CycleCameras();
    // A new texture holding exactly what the booth camera sees; null when nothing can draw it.
    std::shared_ptr<Texture> TakePhoto();
    // Saves it as a PNG into the album; false (with one error in the log naming the folder)
    // when it could not be saved.
    bool WriteTextureToGallery(const Texture& texture);
    bool HasMultipleCameras() const;
    // Why the last OpenCamera left the booth inactive ("" when it opened).
    const std::string& problem() const { return problem_; }

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void StartFeed();
    Routine Cooldown();
    Routine Layout();
    bool frontFacingInUse_ = false;
    std::string problem_;
};

}  // namespace lp

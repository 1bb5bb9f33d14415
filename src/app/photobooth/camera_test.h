#pragma once
// cameraTest: a plain live-camera view with a front/back switch, apart from the booth: the feed
// fills its background, kept at the feed's aspect ratio and turned upright.
#include <memory>

#include "platform/ar/camera/live_camera_feed.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/ui/aspect_ratio_fitter.h"
#include "platform/engine/ui/raw_image.h"

namespace lp {

class cameraTest : public Component {
public:
    bool camAvailable = false;
    std::unique_ptr<ar::LiveCameraFeed> cameraTexture;
    std::shared_ptr<Texture> defaultBackground;
    Ref<RawImage> background;
    Ref<AspectRatioFitter> fit;
    bool frontFacing = true;

    void switchCamera();

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    // Shows the feed in the background, once it has started.
    void Show();
};

}  // namespace lp

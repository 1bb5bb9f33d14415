#pragma once
// PhotoBoothManager: the screen logic behind the booth's buttons: take a photo, show it for
// approval, save or retake it, pick an overlay. A photo that could not be saved stays on the
// approval panel until it is saved or discarded; `message`, when set, says what went wrong.
#include <memory>
#include <string>

#include "app/photobooth/better_photo_booth.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/raw_image.h"
#include "platform/engine/ui/text.h"

namespace lp {

class PhotoBoothManager : public Component {
public:
    Ref<BetterPhotoBooth> betterPhotoBooth;
    std::shared_ptr<Texture> photoCache;
    Ref<GameObject> photoPreview;
    Ref<RawImage> photoPreviewImage;
    Ref<GameObject> overlayMenu;
    Ref<Image> overlayImage;
    Ref<Text> message;

    void ButtonSFX();
    void LoadScene(const std::string& name);
    void TakePhoto();
    void RetakePhoto();
    void SavePhoto();
    void OpenOverlayMenu();
    void SetOverlay(std::shared_ptr<Sprite> sprite);

    void Start() override;

private:
    void Say(const std::string& text);
};

}  // namespace lp

/*
 * Moves one photo at a time from capture to a decision. TakePhoto fills photoCache and opens the
 * approval panel, SavePhoto writes the cached photo to the gallery, and RetakePhoto empties the
 * cache and closes the panel; a successful save ends by calling RetakePhoto. References set in the
 * scene are tested where they are used, so a missing panel, preview or message line skips only its
 * own step. Problems reach the screen through Say.
 */
#include "app/photobooth/photo_booth_manager.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"

namespace lp {

// The menu music is stopped only if it is playing, and this happens even when no booth is set.
// Without a booth the method ends there and leaves the message line as the scene had it.
void PhotoBoothManager::Start() {
    AudioManager* audio = AudioManager::Instance();
    if (audio && audio->IsPlaying("menuMusic")) audio->Stop("menuMusic");
    BetterPhotoBooth* booth = betterPhotoBooth.get();
    if (!booth) return;
    booth->OpenCamera(true, nullptr);
    // Passed on even when empty, because Say then hides the line.
    Say(booth->problem());
}

// Text and visibility change together: a non-empty text activates the line's object and an empty
// one deactivates it, which is why callers use Say("") to clear an earlier message.
void PhotoBoothManager::Say(const std::string& text) {
    if (Text* line = message.get()) {
        line->text = text;
        line->gameObject()->SetActive(!text.empty());
    }
}

void PhotoBoothManager::ButtonSFX() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play("btn");
}

void PhotoBoothManager::LoadScene(const std::string& name) { Runtime::Current().scenes().LoadScene(name); }

void PhotoBoothManager::TakePhoto() {
    BetterPhotoBooth* booth = betterPhotoBooth.get();
    if (!booth || !booth->gameObject()->activeSelf()) return;  // no feed: nothing to photograph
    std::shared_ptr<Texture> photo = booth->TakePhoto();
    // Returning here leaves photoCache and the panel untouched, so an earlier photo that awaits
    // approval survives a failed new one.
    if (!photo) {
        Say("The photo could not be taken");
        return;
    }
    // A photo still waiting for approval is replaced.
    photoCache = std::move(photo);
    // The preview shares the texture with photoCache, so both references have to be dropped before
    // it can be freed; RetakePhoto does that.
    if (RawImage* preview = photoPreviewImage.get()) preview->texture = photoCache;
    if (GameObject* panel = photoPreview.get()) panel->SetActive(true);
    Say("");
}

void PhotoBoothManager::RetakePhoto() {
    photoCache.reset();
    if (GameObject* panel = photoPreview.get()) panel->SetActive(false);
    if (RawImage* preview = photoPreviewImage.get()) preview->texture.reset();
}

void PhotoBoothManager::SavePhoto() {
    BetterPhotoBooth* booth = betterPhotoBooth.get();
    // A second press after a successful save ends here, since RetakePhoto has already emptied the
    // cache; the same photo is not written twice.
    if (!photoCache || !booth) return;
    if (!booth->WriteTextureToGallery(*photoCache)) {
        Say("The photo could not be saved");
        return;
    }
    Say("");
    // Reached only after a successful write. The failure branch returns earlier, so the photo
    // stays cached and SavePhoto can be tried again.
    RetakePhoto();
}

void PhotoBoothManager::OpenOverlayMenu() {
    if (GameObject* menu = overlayMenu.get()) menu->SetActive(true);
}

void PhotoBoothManager::SetOverlay(std::shared_ptr<Sprite> sprite) {
    // The sprite is assigned as given, null included. The menu closes even when no overlay Image
    // is set.
    if (Image* image = overlayImage.get()) image->sprite = std::move(sprite);
    if (GameObject* menu = overlayMenu.get()) menu->SetActive(false);
}

namespace {
// The variable itself is never read; initialising it is what makes the Register call.
[[maybe_unused]] const auto registration = Register<PhotoBoothManager>("PhotoBoothManager")
    .About("The photo booth's buttons: take, approve (save) or retake a photo, pick an overlay")
    .Field("betterPhotoBooth", &PhotoBoothManager::betterPhotoBooth)
        .About("the booth's BetterPhotoBooth")
    .Field("photoPreview", &PhotoBoothManager::photoPreview)
        .About("the approval panel")
    .Field("photoPreviewImage", &PhotoBoothManager::photoPreviewImage)
        .About("the RawImage on the approval panel that shows the photo")
    .Field("overlayMenu", &PhotoBoothManager::overlayMenu)
        .About("the menu of overlay pictures")
    .Field("overlayImage", &PhotoBoothManager::overlayImage)
        .About("the Image of the overlay picture in the composition")
    .Field("message", &PhotoBoothManager::message)
        .About("a Text that says what went wrong (no camera, a photo not saved); shown only then")
    .StateProperty("photoCached", [](const PhotoBoothManager& m) { return m.photoCache != nullptr; })
    .Op("ButtonSFX", &PhotoBoothManager::ButtonSFX)
        .About("plays the \"btn\" sound")
    .Op("LoadScene", &PhotoBoothManager::LoadScene)
        .About("loads the named scene")
        .Naming(NameOf::Scene)
    .Op("TakePhoto", &PhotoBoothManager::TakePhoto)
        .About("takes a photo and shows it for approval")
    .Op("RetakePhoto", &PhotoBoothManager::RetakePhoto)
        .About("discards the photo and hides the approval panel")
    .Op("SavePhoto", &PhotoBoothManager::SavePhoto)
        .About("saves the photo into the gallery, then discards it (kept when it could not be saved)")
    .Op("OpenOverlayMenu", &PhotoBoothManager::OpenOverlayMenu)
        .About("shows the overlay menu")
    .Op("SetOverlay", &PhotoBoothManager::SetOverlay)
        .About("shows the sprite as the overlay and hides the overlay menu");
}  // namespace

}  // namespace lp

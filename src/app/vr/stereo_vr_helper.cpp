/*
 * Chooses a VR scene's camera from the display mode and runs the way out of the viewer. Awake
 * publishes the instance and switches the two camera objects, then Start points the back button at
 * the chosen one. BackToMono is a routine that the caller has to start, and the scene load it
 * leads to comes in as the callback.
 */
#include "app/vr/stereo_vr_helper.h"

#include <memory>
#include <utility>

#include "app/shell/screen_fade.h"
#include "app/vr/countdown.h"
#include "app/vr/gaze_reticle.h"
#include "app/vr/vr_back_button.h"
#include "app/vr/xr_helper.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui/text.h"

namespace lp {

StereoVRHelper* StereoVRHelper::Instance() {
    // The state can exist without an instance, because transitioning() shares it, so callers have
    // to check for null in both cases.
    const State* state = GlobalOrNull<State>();
    return state ? state->instance.get() : nullptr;
}

void StereoVRHelper::Awake() {
    Global<State>().instance = Ref<StereoVRHelper>(this);
    // MixedMode plays no part here: unlike an AR scene, a VR scene uses the stereo rig whenever
    // IsStereo is true.
    const bool stereo = XRHelper::IsStereo();
    if (GameObject* mono = monoCamera.get()) mono->SetActive(!stereo);
    if (GameObject* rig = stereoCamera.get()) rig->SetActive(stereo);
    mainCamera_ = stereo ? stereoCamera : monoCamera;
}

void StereoVRHelper::Start() {
    // The button claims its instance in its own Awake, so waiting for Start avoids depending on
    // the order of the Awakes.
    if (VrBackButton* button = VrBackButton::instance()) {
        GameObject* camera = XRHelper::IsStereo() ? stereoCamera.get() : monoCamera.get();
        if (camera) button->cameraTransform = Ref<Transform>(camera->transform());
    }
    GazeReticle::ToggleInstance(true);
}

Routine StereoVRHelper::BackToMono(Action callback) {
    if (!XRHelper::IsStereo() || !XRHelper::MixedMode()) {
        if (callback) callback();
        co_return;
    }
    // FadeOutToAR gets here with the screen already faded out, so it is faded in again to let the
    // warning be seen.
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeIn();
    if (GameObject* warning = vrWarning.get()) warning->SetActive(true);
    co_await CountDown(warningSeconds, countDown1, countDown2, justASec);
    // Without a fade there is nothing to wait for: a scene is expected to hold one, and one that
    // does not goes back at once rather than never.
    ScreenFade* fade = ScreenFade::Instance();
    if (!fade) {
        if (callback) callback();
        co_return;
    }
    // The flag outlives a routine stopped early; the wait reads it through a plain pointer.
    const auto faded = std::make_shared<bool>(false);
    fade->FadeOut([faded] { *faded = true; });
    const bool* done = faded.get();
    co_await WaitUntil([done] { return *done; });
    // The routine makes this call, not the fade, so stopping the routine during the fade-out also
    // drops the callback.
    if (callback) callback();
}

namespace {
[[maybe_unused]] const auto registration = Register<StereoVRHelper>("StereoVRHelper")
    .About("The cameras of a VR or 360-video scene, chosen from the display mode, and the way back to the AR scene "
           "(one in every such scene)")
    .Field("monoCamera", &StereoVRHelper::monoCamera)
        .About("the camera object used on the bare screen")
    .Field("stereoCamera", &StereoVRHelper::stereoCamera)
        .About("the stereo camera rig used in a viewer")
    .Field("vrWarning", &StereoVRHelper::vrWarning)
        .About("the headset warning shown before going back in mixed mode")
    .Field("countDown1", &StereoVRHelper::countDown1)
        .About("a text of the warning that counts down")
    .Field("countDown2", &StereoVRHelper::countDown2)
        .About("the other eye's text that counts down")
    .Field("warningSeconds", &StereoVRHelper::warningSeconds)
        .About("seconds the warning counts down")
    .StateProperty("mainCamera", [](const StereoVRHelper& h) { return Ref<GameObject>(h.mainCamera()); })
    .StateProperty("transitioning", [](const StereoVRHelper&) { return StereoVRHelper::transitioning(); });
}  // namespace

}  // namespace lp

/*
 * Keeps a button floating in front of the viewer and gives it a click action while it shows. Awake
 * claims the single instance and finds the button under the pivot. Show and Hide switch the button
 * and its action together, Update turns the pivot while the button shows, and LateUpdate can carry
 * the pivot along with the camera.
 */
#include "app/vr/vr_back_button.h"

#include <utility>

#include "app/interaction/reticle_interaction.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/transform.h"

namespace lp {

VrBackButton* VrBackButton::instance() { return SingleInstance<VrBackButton>::Get(); }

void VrBackButton::Awake() {
    // A duplicate returns with both references empty, so its other methods have no button to act
    // on.
    if (!SingleInstance<VrBackButton>::Claim(this)) return;
    // GetChild(0) needs a child. Without one, Show and Hide still change isShowing_ but nothing
    // appears.
    if (transform()->childCount() == 0) return;
    Transform* button = transform()->GetChild(0);
    backButton_ = Ref<Transform>(button);
    reticleInteraction_ = Ref<ReticleInteraction>(button->GetComponent<ReticleInteraction>());
}

void VrBackButton::OnDestroy() { SingleInstance<VrBackButton>::Release(this); }

void VrBackButton::ShowVRBackButton(Action ClickAction) {
    // To replace the action, call HideVRBackButton first; otherwise the new one is dropped here.
    if (isShowing_) {
        Runtime::Current().log().Info("VrBackButton is already showing.");
        return;
    }
    isShowing_ = true;
    if (Transform* button = backButton_.get()) button->gameObject()->SetActive(true);
    if (ReticleInteraction* interaction = reticleInteraction_.get()) interaction->SetClickAction(std::move(ClickAction));
}

void VrBackButton::HideVRBackButton() {
    isShowing_ = false;
    if (Transform* button = backButton_.get()) button->gameObject()->SetActive(false);
    // The action is cleared as well, so whatever it captured isn't kept for a button that no
    // longer shows.
    if (ReticleInteraction* interaction = reticleInteraction_.get()) interaction->ClearClickAction();
}

// Swings towards the camera's heading only, so looking up or down leaves the button where it is.
void VrBackButton::Update() {
    if (!isShowing_) return;
    const Transform* camera = cameraTransform.get();
    if (!camera) return;
    // Only the yaw comes from the camera: with centerOffset 20 and a camera at pitch 30, yaw 90,
    // the target is pitch 20, yaw 90, roll 0.
    const Quaternion target = Quaternion::Euler(centerOffset, camera->eulerAngles().y, 0.f);
    // The share of the remaining turn made this frame: smoothing 1 and a frame of 0.02 s give
    // 0.02, so the swing slows as it nears the target.
    const float factor = smoothing * Runtime::Current().time().deltaTime;
    transform()->SetRotation(Quaternion::Lerp(transform()->rotation(), target, factor));
    if (Transform* button = backButton_.get()) button->localPosition = Vector3{0.f, 0.f, distFromCam};
}

void VrBackButton::LateUpdate() {
    // Following doesn't depend on isShowing_, so a hidden button's pivot is already in place when
    // it is shown.
    if (!followPosition) return;
    if (const Transform* camera = cameraTransform.get()) transform()->SetPosition(camera->position());
}

namespace {
[[maybe_unused]] const auto registration = Register<VrBackButton>("VrBackButton")
    .About("The VR scenes' back button: a pivot that swings after the camera's heading, its first child the button "
           "(with a ReticleInteraction and a collider); one a scene")
    .Field("cameraTransform", &VrBackButton::cameraTransform)
        .About("the camera it follows (the stereo rig sets the one in use)")
    .Field("centerOffset", &VrBackButton::centerOffset)
        .About("degrees the button sits below (positive) or above (negative) the horizon")
    .Field("distFromCam", &VrBackButton::distFromCam)
        .About("how far in front of the pivot the button floats")
    .Field("smoothing", &VrBackButton::smoothing)
        .About("how fast, per second, the pivot swings after the camera's heading")
    .Field("followPosition", &VrBackButton::followPosition)
        .About("keep the pivot on the camera's position too")
    .StateProperty("isShowing", [](const VrBackButton& b) { return b.isShowing(); })
    .StateProperty("backButton", [](const VrBackButton& b) { return Ref<Transform>(b.backButton()); })
    .Op("HideVRBackButton", &VrBackButton::HideVRBackButton);
}  // namespace

}  // namespace lp

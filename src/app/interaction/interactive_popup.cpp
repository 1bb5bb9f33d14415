/*
 * A click reveals the hinged panel and tweens its local rotation to the open angle, while
 * ResetState() hides both item and panel and turns the hinge back to identity. The item keeps no
 * record of being open, and without a pivot a click does nothing.
 */
#include "app/interaction/interactive_popup.h"

#include "app/interaction/media_item_hosts.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/tween/ease.h"
#include "platform/tween/tweens.h"

namespace lp {

void InteractivePopup::BindPageExperience() {
    pageExperience = GetComponentInParent<PopupItemHost>();
    // Hides the panel but keeps its authored rotation, whereas a reset sets identity. The first
    // opening matches later ones only if the hinge is authored at identity.
    if (GameObject* panel = pivot.get()) panel->SetActive(false);
}

// There is no busy state here, so looking away asks for the reticle unconditionally.
void InteractivePopup::EndHoveringBehavior() { GazeReticle::ToggleInstance(true); }

void InteractivePopup::ClickedBehavior() {
    GameObject* panel = pivot.get();
    if (!panel) return;
    panel->SetActive(true);
    // OutBack runs past the target before settling: with a target of 90 degrees about one axis,
    // the panel swings a little beyond 90 and comes back within popupAnimationTime.
    Tweens::Get().RotateLocal(panel, targetRotation, popupAnimationTime).SetEase(Ease::OutBack);
}

void InteractivePopup::ResetState() {
    gameObject()->SetActive(false);
    if (GameObject* panel = pivot.get()) {
        panel->SetActive(false);
        // Closes the hinge without animation, so the next click has the whole swing to make.
        panel->transform()->localRotation = Quaternion::identity;
    }
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractivePopup>("InteractivePopup")
    .About("A pop-up card of a PopupExperience: swings open when chosen")
    .Base<InteractiveItem>()
    .Within<PopupItemHost>()
    .Field("pivot", &InteractivePopup::pivot)
        .About("the object that swings (the card's hinge); hidden until chosen")
    .Field("targetRotation", &InteractivePopup::targetRotation)
        .About("the hinge's rotation when open, in degrees (local euler)")
    .Field("popupAnimationTime", &InteractivePopup::popupAnimationTime)
        .About("seconds the swing takes")
    .Op("ResetState", &InteractivePopup::ResetState);
}  // namespace

}  // namespace lp

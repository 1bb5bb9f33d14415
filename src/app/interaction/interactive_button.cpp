/*
 * Keeps a button's busy state: ClickedBehavior sets it together with the triggered flag, and
 * TurnOffButton clears both, whether called from outside or by TargetLost.
 */
#include "app/interaction/interactive_button.h"

#include "app/ar/experiences/button_experience.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"

namespace lp {

void InteractiveButton::BindPageExperience() { pageExperience = GetComponentInParent<ButtonExperience>(); }

void InteractiveButton::ClickedBehavior() {
    if (buttonPlaying_) return;
    // Comes before this button takes the playing state, so whatever is turned off here, the state
    // set below stands.
    if (ButtonExperience* control = buttonExperience_.get()) control->TurnOffCurrentButton();
    SetIsTriggered(true);
    buttonPlaying_ = true;
    GazeReticle::ToggleInstance(false);
}

void InteractiveButton::TurnOffButton() {
    SetIsTriggered(false);
    buttonPlaying_ = false;
    // This class starts no coroutine itself; the ones ended here belong to kinds built on it.
    StopAllCoroutines();
}

void InteractiveButton::TargetLost() {
    // Reset before the object is deactivated, so it is idle when shown again.
    TurnOffButton();
    gameObject()->SetActive(false);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveButton>("InteractiveButton")
    .About("A gaze button of a ButtonExperience")
    .Base<InteractiveItem>()
    .Within<ButtonExperience>()
    .Field("onHover", &InteractiveButton::onHover)
        .About("calls kept with the button (not made)")
    .StateProperty("buttonPlaying", [](const InteractiveButton& b) { return b.buttonPlaying(); })
    .Op("SetButtonControl", &InteractiveButton::SetButtonControl)
    .Op("TurnOffButton", &InteractiveButton::TurnOffButton);
}  // namespace

}  // namespace lp

/*
 * Applies the page's on, off and lost states to its gaze buttons and to the gaze reticle. Awake
 * fills the button list, Start hands each button this experience, and the later calls go through
 * ForEachButton, which skips buttons destroyed since.
 */
#include "app/ar/experiences/button_experience.h"

#include "app/interaction/interactive_button.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"

namespace lp {

template <class F>
void ButtonExperience::ForEachButton(F&& call) {
    // By index: stopping a button may reach back here.
    for (size_t i = 0; i < buttonArray_.size(); ++i)
        if (InteractiveButton* button = buttonArray_[i].get()) call(*button);
}

void ButtonExperience::Awake() {
    // Emptied first, so running Awake again would not list a button twice.
    buttonArray_.clear();
    for (InteractiveButton* button : GetComponentsInChildren<InteractiveButton>(true)) buttonArray_.emplace_back(button);
}

void ButtonExperience::Start() {
    ForEachButton([this](InteractiveButton& b) { b.SetButtonControl(this); });
}

void ButtonExperience::TurnOffCurrentButton() {
    ForEachButton([](InteractiveButton& b) {
        // Idle buttons are left alone; TurnOffButton is called just for those that report playing.
        if (b.buttonPlaying()) b.TurnOffButton();
    });
}

void ButtonExperience::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    ForEachButton([](InteractiveButton& b) { b.gameObject()->SetActive(true); });
}

void ButtonExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    // Stops what is playing before the objects go inactive.
    TurnOffCurrentButton();
    ForEachButton([](InteractiveButton& b) { b.gameObject()->SetActive(false); });
}

void ButtonExperience::TargetLostBehavior() {
    GazeReticle::ToggleInstance(false);
    // The buttons get their own TargetLost here and are not deactivated by this method.
    ForEachButton([](InteractiveButton& b) { b.TargetLost(); });
}

namespace {
[[maybe_unused]] const auto registration = Register<ButtonExperience>("ButtonExperience")
    .About("A page of gaze buttons (the InteractiveButtons below it), one playing at a time")
    .Base<PageExperience>()
    .StateProperty("buttonArray", [](const ButtonExperience& e) { return e.buttonArray(); })
    .Op("TurnOffCurrentButton", &ButtonExperience::TurnOffCurrentButton);
}  // namespace

}  // namespace lp

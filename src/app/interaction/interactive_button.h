#pragma once
// InteractiveButton: a gaze button of a ButtonExperience. A click starts it playing (what it
// plays is up to the kinds built on it) after stopping whichever sibling was playing; while it
// plays it is busy, so the reticle hides over it and it cannot be clicked again.
#include "app/interaction/interactive_item.h"
#include "platform/engine/authored_event.h"
#include "platform/engine/ref.h"

namespace lp {

class ButtonExperience;

class InteractiveButton : public InteractiveItem {
public:
    AuthoredEvent onHover;  // authored with the button; kept for content, not raised

    bool buttonPlaying() const { return buttonPlaying_; }
    ButtonExperience* buttonExperience() const { return buttonExperience_.get(); }
    void SetButtonControl(ButtonExperience* control) { buttonExperience_ = control; }

    // Stops it: clickable again, and its routines end.
    void TurnOffButton();
    void TargetLost() override;

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override { HoverWhileBusy(buttonPlaying_); }
    void EndHoveringBehavior() override { EndHoverWhileBusy(buttonPlaying_); }
    void ClickedBehavior() override;

private:
    bool buttonPlaying_ = false;
    Ref<ButtonExperience> buttonExperience_;
};

}  // namespace lp

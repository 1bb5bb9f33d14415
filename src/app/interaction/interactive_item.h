#pragma once
// InteractiveItem: a gaze target that belongs to a page experience. Clicking one resets the
// page's other experiences before the item does its own thing. Kinds bind their experience
// when their object is created and supply the three behaviours.
#include "app/ar/page_experience.h"
#include "app/vr/gaze_interaction.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace lp {

class InteractiveItem : public Component, public IGazeInteraction {
public:
    bool IsTriggered() const override { return isTriggered_; }
    void SetIsTriggered(bool triggered) override { isTriggered_ = triggered; }
    bool IsHovering() const { return isHovering; }
    GameObject* Outline() const { return outline.get(); }

    void Hovering() override;
    void EndHovering() override;
    void Clicked() override;
    virtual void TargetFound() {}
    virtual void TargetLost() {}

    void Awake() override { BindPageExperience(); }

protected:
    // Sets pageExperience: the nearest experience of the item's kind, on its object or above.
    virtual void BindPageExperience() = 0;
    virtual void HoveringBehavior() = 0;
    virtual void EndHoveringBehavior() = 0;
    virtual void ClickedBehavior() = 0;

    // The rule for items that stay busy after a click (a playing button): while busy the
    // reticle hides; looking away shows it again and, once idle, lets the item be clicked again.
    static void HoverWhileBusy(bool busy);
    static void EndHoverWhileBusy(bool busy);

    // The idle indicator most kinds show while idle and hide while their activity runs: the
    // item's first child. Kinds that have one take it in their creation step.
    void TakeOutline();

    Ref<PageExperience> pageExperience;
    Ref<GameObject> outline;
    bool isHovering = false;

private:
    bool isTriggered_ = false;
};

}  // namespace lp

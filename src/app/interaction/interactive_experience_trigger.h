#pragma once
// InteractiveExperienceTrigger: a gaze target that turns its page experience on. It fires once:
// after the click it stays triggered, so the reticle neither fills nor shows over it again.
#include "app/interaction/interactive_item.h"

namespace lp {

class InteractiveExperienceTrigger : public InteractiveItem {
public:
    void TargetLost() override;

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override;
    void EndHoveringBehavior() override;
    void ClickedBehavior() override;
};

}  // namespace lp

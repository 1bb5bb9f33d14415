#pragma once
// ColoringExperience: a page whose colouring area becomes a model's texture. It only shows and
// hides its InteractiveColoringPage; another experience chosen on the page hides it until the
// page is turned on again.
#include "app/ar/experiences/experience_items.h"
#include "app/ar/page_experience.h"

namespace lp {

class ColoringExperience : public PageExperience {
public:
    Ref<InteractiveItem> coloringPage;  // an InteractiveColoringPage

    void Start() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override { TurnOffExperience(); }
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;
};

}  // namespace lp

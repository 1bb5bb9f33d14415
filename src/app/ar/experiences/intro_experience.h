#pragma once
// IntroExperience: the page's intro objects (its models), which only need hiding when the page
// is lost: at once and again a frame later, after the intro timeline has let go of them.
#include "app/ar/page_experience.h"

namespace lp {

class IntroExperience : public PageExperience {
protected:
    void TurnOnExperienceBehavior() override {}
    void TurnOffExperienceBehavior() override {}
    void ResetExperienceBehavior() override {}
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;
};

}  // namespace lp

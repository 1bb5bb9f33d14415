#pragma once
// PlanetExperience: one planet that grows out of the page and turns about its up axis, once
// every `dayLength` seconds.
#include "app/ar/page_experience.h"
#include "platform/routine/routine.h"

namespace lp {

class PlanetExperience : public PageExperience {
public:
    Ref<Transform> planet;
    float dayLength = 1.f;
    float tweenDuration = 1.f;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override { Hide(); }
    void ResetExperienceBehavior() override;
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override { Hide(); }

private:
    void Hide();
    Routine Spin();
};

}  // namespace lp

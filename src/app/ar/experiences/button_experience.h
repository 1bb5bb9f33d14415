#pragma once
// ButtonExperience: a page experience made of gaze buttons, at most one of them playing at a
// time. The buttons are the InteractiveButtons on its object and below, inactive ones included.
#include <vector>

#include "app/ar/page_experience.h"
#include "platform/engine/ref.h"

namespace lp {

class InteractiveButton;

class ButtonExperience : public PageExperience {
public:
    const std::vector<Ref<InteractiveButton>>& buttonArray() const { return buttonArray_; }

    // Stops every button that is playing.
    void TurnOffCurrentButton();

    void Awake() override;
    void Start() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override { TurnOffCurrentButton(); }
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    template <class F> void ForEachButton(F&& call);
    std::vector<Ref<InteractiveButton>> buttonArray_;
};

}  // namespace lp

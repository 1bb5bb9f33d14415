#pragma once
// VRLaunchExperience: a page that sends the child into a VR scene (VRExperience) or the lab
// scene (VRExperienceLab). It holds the page's launch items, which call TransitionToVR after
// their own click steps; a page without items goes as soon as it is turned on.
#include <string>
#include <vector>

#include "app/ar/experiences/hand_off_experience.h"
#include "app/interaction/interactive_item.h"

namespace lp {

class VRLaunchExperience : public HandOffExperience {
public:
    std::string vrScene;

    // The hand-off: sound, transition effect, fades (the warning in mixed mode), then vrScene.
    virtual void TransitionToVR() = 0;
    const std::vector<Ref<InteractiveItem>>& items() const { return items_; }

    void Awake() override;

protected:
    // Every launch item of its kind on this object and below, inactive ones included.
    virtual bool IsOwnItem(const InteractiveItem& item) const = 0;

    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override {}
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    std::vector<Ref<InteractiveItem>> items_;
};

class VRExperience : public VRLaunchExperience {
public:
    void TransitionToVR() override;

protected:
    bool IsOwnItem(const InteractiveItem& item) const override;
};

// The lab's hand-off shows the transition effect even when the page's effects were put away.
class VRExperienceLab : public VRLaunchExperience {
public:
    void TransitionToVR() override;

protected:
    bool IsOwnItem(const InteractiveItem& item) const override;
};

}  // namespace lp

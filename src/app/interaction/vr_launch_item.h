#pragma once
// VRLaunchItem: what the VR doorways (InteractiveVR, InteractiveVRLab) share. A click turns the
// page off (every experience on the page experience's object), hides the AR back button,
// deactivates the door and gives the page experience the door's scene; the kind then hands
// over what the VR scene needs and asks the page experience to move the child there.
#include <string>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"

namespace lp {

class VRLaunchExperience;

class VRLaunchItem : public InteractiveItem, public IVRLaunchItem {
public:
    std::string vrScene;

    void SetPageExperience(PageExperience* experience) override { pageExperience = experience; }
    void TargetLost() override { gameObject()->SetActive(false); }

protected:
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    // The shared click steps; the page experience as a launcher, or none when it is not one.
    VRLaunchExperience* BeginLaunch();
};

}  // namespace lp

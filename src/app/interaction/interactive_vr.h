#pragma once
// InteractiveVR: a doorway into a VR scene. A click turns the page off, leaves the step with the
// floating recorder (booked once the VR scene has played), hands the scene its video through
// labVideo and asks the VRExperience to move the child there.
#include <memory>
#include <string>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"

namespace lp {

class VideoClip;

class InteractiveVR : public InteractiveItem, public IVRLaunchItem {
public:
    std::string vrScene;
    std::shared_ptr<VideoClip> videoClip;

    // The last video handed over, for the whole process; the VR scene's player plays it.
    static std::shared_ptr<VideoClip>& labVideo();

    void SetPageExperience(PageExperience* experience) override { pageExperience = experience; }
    void TargetLost() override { gameObject()->SetActive(false); }

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override;
};

}  // namespace lp

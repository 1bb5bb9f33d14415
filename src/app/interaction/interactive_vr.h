#pragma once
// InteractiveVR: a doorway into a VR scene. A click turns the page off, leaves the step with the
// floating recorder (booked once the VR scene has played), hands the scene its video through
// labVideo and asks the VRExperience to move the child there.
#include <memory>

#include "app/interaction/vr_launch_item.h"

namespace lp {

class VideoClip;

class InteractiveVR : public VRLaunchItem {
public:
    std::shared_ptr<VideoClip> videoClip;

    // The last video handed over, for the whole process; the VR scene's player plays it.
    static std::shared_ptr<VideoClip>& labVideo();

protected:
    void BindPageExperience() override;
    void ClickedBehavior() override;
};

}  // namespace lp

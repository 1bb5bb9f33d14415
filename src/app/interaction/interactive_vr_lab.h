#pragma once
// InteractiveVRLab: a doorway into the lab scene. A click turns the page off, hands the lab
// scene this item's data set, leaves the step with the floating recorder and asks the
// VRExperienceLab to move the child there.
#include <memory>

#include "app/interaction/vr_launch_item.h"

namespace lp {

class LabVRData;

class InteractiveVRLab : public VRLaunchItem {
public:
    std::shared_ptr<LabVRData> labVRData;

protected:
    void BindPageExperience() override;
    void ClickedBehavior() override;
};

}  // namespace lp

#pragma once
// InteractiveVRLab: a doorway into the lab scene. A click turns the page off, hands the lab
// scene this item's data set, leaves the step with the floating recorder and asks the
// VRExperienceLab to move the child there.
#include <memory>
#include <string>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"

namespace lp {

class LabVRData;

class InteractiveVRLab : public InteractiveItem, public IVRLaunchItem {
public:
    std::string vrScene;
    std::shared_ptr<LabVRData> labVRData;

    void SetPageExperience(PageExperience* experience) override { pageExperience = experience; }
    void TargetLost() override { gameObject()->SetActive(false); }

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override;
};

}  // namespace lp

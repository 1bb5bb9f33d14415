#pragma once
// InteractiveTimeline: an item of a TimelineExperience whose timeline takes over the page. A
// click turns off every experience on the timeline experience's object, plays the timeline
// there, and turns them all on again once it has stopped.
#include <memory>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"

namespace lp {

class TimelineAsset;

class InteractiveTimeline : public InteractiveItem, public ITimelineItem {
public:
    std::shared_ptr<TimelineAsset> timeline;

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override;

private:
    // Every page experience on the object of this item's timeline experience.
    void TurnExperiences(bool on);
};

}  // namespace lp

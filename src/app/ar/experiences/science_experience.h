#pragma once
// ScienceExperience: a page with a presenter figure that steps forward and plays its timeline.
// The presenter is the first InteractiveSciencePopup on its object or below, even an inactive
// one; it is handed the page's director and timeline as soon as it is found.
#include <memory>

#include "app/ar/experiences/experience_items.h"
#include "app/ar/page_experience.h"
#include "app/interaction/media_item_hosts.h"
#include "platform/timeline/playable_director.h"
#include "platform/timeline/timeline_asset.h"

namespace lp {

class ScienceExperience : public ScienceItemHost {
public:
    Ref<PlayableDirector> playableDirector;
    std::shared_ptr<TimelineAsset> scienceTimeline;

    InteractiveItem* sciencePopup() const { return sciencePopup_.item.get(); }

    void Awake() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override;
    void TargetFoundBehavior() override;
    void TargetLostBehavior() override;

private:
    ItemList<ISciencePopupItem>::Entry sciencePopup_;
};

}  // namespace lp

#pragma once
// TimelineExperience: a page whose items each play a timeline over the page. While one plays
// the items are hidden (the item turns the page off); when it ends the page resets, showing
// the items again, and the item's completion runs once. Losing the page runs nothing.
#include <memory>

#include "app/ar/experiences/experience_items.h"
#include "app/ar/page_experience.h"
#include "app/interaction/media_item_hosts.h"
#include "platform/engine/event.h"
#include "platform/routine/routine.h"
#include "platform/timeline/playable_director.h"
#include "platform/timeline/timeline_asset.h"

namespace lp {

class TimelineExperience : public TimelineItemHost {
public:
    Ref<PlayableDirector> experienceDirector;

    const ItemList<ITimelineItem>& interactiveTimelines() const { return interactiveTimelines_; }
    bool waitingForCompletion() const { return static_cast<bool>(completionWait_); }

    // Plays `timeline` on the director; when it has stopped, resets the page and runs `completion`.
    void PlayTimeline(std::shared_ptr<TimelineAsset> timeline, Action completion) override;

    void Awake() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override;
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    Routine CompletionWait();
    void StopCompletionWait();
    void ClearTimeline();

    ItemList<ITimelineItem> interactiveTimelines_;
    RoutineHandle completionWait_;
    Action OnComplete;
};

}  // namespace lp

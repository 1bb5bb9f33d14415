/*
 * A click silences the whole page, plays this item's timeline through the host experience and
 * switches the page back on from a completion callback. The host found at binding serves both as
 * the player and as the way to reach the other experiences on its object.
 */
#include "app/interaction/interactive_timeline.h"

#include "app/interaction/media_item_hosts.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/timeline/timeline_asset.h"

namespace lp {

void InteractiveTimeline::BindPageExperience() {
    pageExperience = GetComponentInParent<TimelineItemHost>();
    TakeOutline();
}

void InteractiveTimeline::ClickedBehavior() {
    // Comes before PlayTimeline() because the host is itself one of the experiences being turned
    // off.
    TurnExperiences(false);
    if (auto* experience = dynamic_cast<TimelineItemHost*>(pageExperience.get()))
        experience->PlayTimeline(timeline, [self = Ref<InteractiveTimeline>(this)] {
            // The callback may run after the item has been destroyed, so it holds a Ref and checks
            // it instead of capturing a bare pointer.
            if (InteractiveTimeline* item = self.get()) item->TurnExperiences(true);
        });
    if (GazeReticle* reticle = GazeReticle::instance()) reticle->Reset();
}

// The experiences are looked up on each call, so the set turned on again is whatever the object
// holds at that moment.
void InteractiveTimeline::TurnExperiences(bool on) {
    PageExperience* experience = pageExperience.get();
    if (!experience) return;
    for (PageExperience* each : experience->GetComponents<PageExperience>()) {
        if (on) each->TurnOnExperience();
        else each->TurnOffExperience();
    }
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveTimeline>("InteractiveTimeline")
    .About("An item of a TimelineExperience: plays its timeline over the page when chosen")
    .Base<InteractiveItem>()
    .Within<TimelineItemHost>()
    .Field("timeline", &InteractiveTimeline::timeline)
        .About("the timeline it plays");
}  // namespace

}  // namespace lp

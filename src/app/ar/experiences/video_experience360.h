#pragma once
// VideoExperience360: a page that sends the child into the 360-degree video scene. Its
// InteractiveVideo360 items hand it their clip and yaw; with a single item on a page that does
// not use the reticle, the item is clicked as soon as the page turns the experience on.
#include <memory>
#include <string>
#include <vector>

#include "app/interaction/interactive_item.h"
#include "app/interaction/media_item_hosts.h"

namespace lp {

class VideoExperience360 : public Video360ItemHost {
public:
    std::string Scene360 = "360Video";

    // The 360 hand-off for `clip`: the page off, sound, transition effect, fades, then Scene360.
    void PlayVideo(std::shared_ptr<VideoClip> clip) override;

    void Awake() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override { TurnOnExperience(); }
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    std::vector<Ref<InteractiveItem>> interactiveVideo360_;
};

}  // namespace lp

#pragma once
// InteractiveVideo360: a doorway into a 360-degree video. A click hands the clip and its yaw
// correction to the VideoExperience360 it was given, and leaves the step with the floating
// recorder, to be booked once the 360-video scene has played it through.
#include <memory>

#include "app/interaction/interactive_item.h"
#include "platform/engine/ref.h"

namespace lp {

class VideoClip;
class Video360ItemHost;

class InteractiveVideo360 : public InteractiveItem {
public:
    std::shared_ptr<VideoClip> videoClip;
    float CorrectiveRotation = 0.f;

    Video360ItemHost* videoExperience() const { return videoExperience_.get(); }
    // Given by its page experience, which is also the item's page experience.
    void SetPageExperience(Video360ItemHost* experience);
    // Authored with the item rather than taken from its first child.
    static auto OutlineSetting() { return &InteractiveVideo360::outline; }

protected:
    void BindPageExperience() override {}
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override;

private:
    Ref<Video360ItemHost> videoExperience_;
};

}  // namespace lp

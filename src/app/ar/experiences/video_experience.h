#pragma once
// VideoExperience: a page of video panels, at most one of them playing at a time. The panels
// are the InteractiveVideos on its object and below, inactive ones included; they take their
// surfaces from its two materials and hide every outline of the page while one plays.
#include <memory>
#include <vector>

#include "app/ar/experiences/experience_items.h"
#include "app/ar/page_experience.h"
#include "app/interaction/media_item_hosts.h"
#include "platform/engine/render/material.h"

namespace lp {

class VideoExperience : public VideoItemHost {
public:
    const ItemList<IVideoItem>& videoArray() const { return videoArray_; }

    // Stops every panel that is playing.
    void TurnOffCurrentVideo() override;
    // Shows or hides the outlines of the panels and of the page's other items beside them; the
    // panels' own renderers go off either way (a panel turns its on when its video starts).
    void ManageVideoParticles(bool state) override;

    void Awake() override;
    void Start() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override { TurnOffCurrentVideo(); }
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    ItemList<IVideoItem> videoArray_;
};

}  // namespace lp

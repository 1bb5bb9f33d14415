#pragma once
// VRVideo: one panel of a VRVideoControl's room. A dwell click on it stops the panel that plays
// and plays this one; when it ends the reticle shows again.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class ReticleInteraction;
class VideoPlayer;
class VRVideoControl;

class VRVideo : public Component {
public:
    Ref<VideoPlayer> video;

    bool videoPlaying() const { return videoPlaying_; }
    VRVideoControl* master() const { return master_.get(); }

    void SetVideoControl(VRVideoControl* control);
    void TurnOffVideo();

    void Awake() override;

private:
    void Click();
    static Routine Play(Ref<VRVideo> self);

    Ref<ReticleInteraction> reticleInteraction_;
    Ref<VRVideoControl> master_;
    bool videoPlaying_ = false;
};

}  // namespace lp

#pragma once
// InteractiveAudio: a sound icon of an AudioExperience. A click plays its audio item from the
// icon; one sound of the experience plays at a time, and the playing icon is busy until the
// sound ends, it is turned off or its page is lost.
#include <string>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class AudioItemHost;

class InteractiveAudio : public InteractiveItem, public IAudioItem {
public:
    std::string audioID;

    bool audioPlaying() const override { return audioPlaying_; }
    AudioItemHost* audioExperience() const { return audioExperience_.get(); }
    void SetAudioControl(AudioItemHost* control) override { audioExperience_ = control; }

    // Stops the sound and shows the item idle; ends every routine of the shared scheduler.
    void TurnOffAudio() override;
    void TargetLost() override;

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override { HoverWhileBusy(audioPlaying_); }
    void EndHoveringBehavior() override { EndHoverWhileBusy(audioPlaying_); }
    void ClickedBehavior() override;

private:
    Routine Play();

    Ref<AudioItemHost> audioExperience_;
    bool audioPlaying_ = false;
};

}  // namespace lp

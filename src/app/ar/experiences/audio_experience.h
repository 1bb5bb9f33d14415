#pragma once
// AudioExperience: a page of sound icons, at most one of them playing at a time. The icons are
// the InteractiveAudios on its object and below, inactive ones included.
#include "app/ar/experiences/experience_items.h"
#include "app/ar/page_experience.h"
#include "app/interaction/media_item_hosts.h"

namespace lp {

class AudioExperience : public AudioItemHost {
public:
    const ItemList<IAudioItem>& audioArray() const { return audioArray_; }

    // Stops every icon that is playing.
    void TurnOffCurrentAudio() override;
    void ManageAudioParticles(bool state) override { audioArray_.SetOutlines(state); }

    void Awake() override;
    void Start() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override { TurnOffCurrentAudio(); }
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    ItemList<IAudioItem> audioArray_;
};

}  // namespace lp

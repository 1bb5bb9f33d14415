#pragma once
// TopographyExperience: a terrain model run by a timeline, with an ambient loop whose volume the
// timeline's events change. A lost page pauses the timeline (finding it again resumes); a turn
// off stops it (the next play starts over).
#include <string>

#include "app/ar/page_experience.h"
#include "platform/engine/ref.h"
#include "platform/timeline/playable_director.h"

namespace lp {

class TopographyExperience : public PageExperience {
public:
    std::string ambiance;
    std::string ding;
    float changeTime = 1.f;
    Ref<PlayableDirector> experience;

    // For the timeline's events.
    void PlayAmbiance();
    void Ding(float pitch);
    void ChangeAmbianceVolume(float volume) { VolumeOverTime(volume, ambiance); }
    // Tweens the item's volume setting from its current value over changeTime seconds.
    void VolumeOverTime(float volume, const std::string& audioItem);

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override;
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    // Stops every shared routine and every sound, hides the models.
    void Silence();
};

}  // namespace lp

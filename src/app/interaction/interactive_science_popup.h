#pragma once
// InteractiveSciencePopup: the presenter of a ScienceExperience. A click brings the figure to
// its anchor and plays the timeline the experience handed over; the figure stays there until
// its page is lost, which puts it back where it stood.
#include <memory>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"
#include "platform/engine/math/vector3.h"
#include "platform/engine/ref.h"

namespace lp {

class PlayableDirector;
class TimelineAsset;

class InteractiveSciencePopup : public InteractiveItem, public ISciencePopupItem {
public:
    Ref<Transform> professor;
    Ref<Transform> professorAnchor;

    const Vector3& professorPositionOrig() const { return professorPositionOrig_; }
    PlayableDirector* playableDirector() const { return playableDirector_.get(); }
    const std::shared_ptr<TimelineAsset>& playableAsset() const { return playableAsset_; }

    void InitPlayableAssets(PlayableDirector* director, std::shared_ptr<TimelineAsset> timeline) override;
    // Stops the presentation and hides the figure.
    void ResetExperience() override;
    void TargetLost() override;

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override;

private:
    Vector3 professorPositionOrig_;
    Ref<PlayableDirector> playableDirector_;
    std::shared_ptr<TimelineAsset> playableAsset_;
};

}  // namespace lp

#pragma once
// ExperienceControl: one per printed page. It listens to the page's image target, plays the
// page's intro the first time the page is found, then turns the page's experiences on and off.
// The controller of the page found last is remembered for the whole process, so the same page
// found again after a scene change does not replay its intro.
#include <memory>

#include "app/ar/page_experience.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/routine/routine.h"
#include "platform/timeline/playable_director.h"

namespace lp {

class ExtendedTrackableEventHandler;

class ExperienceControl : public Component {
public:
    Ref<PlayableDirector> playableDirector;
    bool usesReticle = false;
    bool resetExperienceOnTargetLost = false;
    int experienceNumber = -1;

    bool IntroPlayed() const { return introPlayed_; }
    ExtendedTrackableEventHandler* trackableHandler() const { return trackableHandler_.get(); }
    PageExperienceCollection* pageExperienceCollection() const { return collection_.get(); }
    Transform* imageTarget() const { return imageTarget_.get(); }

    // The controller whose page was found last; it may have died with an earlier scene.
    static Ref<ExperienceControl> currentController();
    static void ClearController();

    void TrackingFound();
    void TrackingLost();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Routine IntroWait();
    static void ShowReticle(bool on);

    Ref<ExtendedTrackableEventHandler> trackableHandler_;
    std::shared_ptr<PageExperienceCollection> collection_;
    Ref<Transform> imageTarget_;
    bool introPlayed_ = false;
    RoutineHandle introWait_;
    ScopedConnection<> found_, lost_;
};

}  // namespace lp

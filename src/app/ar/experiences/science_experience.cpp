/*
 * Picks one presenter in Awake, gives it the page's director and timeline, and then passes each
 * page event on to it. On and off switch the presenter's object, while reset, found and lost are
 * calls it answers itself. A page without a presenter is allowed: each of these methods then does
 * nothing.
 */
#include "app/ar/experiences/science_experience.h"

#include "platform/engine/registry.h"

namespace lp {

void ScienceExperience::Awake() {
    ItemList<ISciencePopupItem> presenters;
    presenters.Find(*this);
    // Taking the front of an empty list is undefined, hence the test. The empty entry has no item,
    // which is what the other methods check for.
    sciencePopup_ = presenters.entries().empty() ? ItemList<ISciencePopupItem>::Entry{} : presenters.entries().front();
    // The item reference is tested before kind is used, here and in the reset.
    if (sciencePopup_.item) sciencePopup_.kind->InitPlayableAssets(playableDirector.get(), scienceTimeline);
}

void ScienceExperience::TurnOnExperienceBehavior() {
    if (InteractiveItem* presenter = sciencePopup_.item.get()) presenter->gameObject()->SetActive(true);
}

void ScienceExperience::TurnOffExperienceBehavior() {
    if (InteractiveItem* presenter = sciencePopup_.item.get()) presenter->gameObject()->SetActive(false);
}

void ScienceExperience::ResetExperienceBehavior() {
    // The presenter resets itself; its object is not switched off and on.
    if (sciencePopup_.item) sciencePopup_.kind->ResetExperience();
}

void ScienceExperience::TargetFoundBehavior() {
    if (InteractiveItem* presenter = sciencePopup_.item.get()) presenter->TargetFound();
}

void ScienceExperience::TargetLostBehavior() {
    if (InteractiveItem* presenter = sciencePopup_.item.get()) presenter->TargetLost();
}

namespace {
[[maybe_unused]] const auto registration = Register<ScienceExperience>("ScienceExperience")
    .About("A page with a presenter figure (the InteractiveSciencePopup below it) that steps forward and plays a "
           "timeline")
    .Base<ScienceItemHost>()
    .Field("playableDirector", &ScienceExperience::playableDirector)
        .About("the PlayableDirector the presentation plays on")
    .Field("scienceTimeline", &ScienceExperience::scienceTimeline)
        .About("the presentation's timeline")
    .StateProperty("sciencePopup", [](const ScienceExperience& e) { return Ref<InteractiveItem>(e.sciencePopup()); });
}  // namespace

}  // namespace lp

/*
 * A click moves the presenter's figure to its anchor and starts the timeline that was handed over
 * through InitPlayableAssets(). Two separate paths undo this: ResetExperience() stops the director
 * and hides the figure, while TargetLost() returns the figure to the position recorded at binding.
 * The figure, anchor and director are each checked when used, so the steps that depend on an
 * absent one are skipped.
 */
#include "app/interaction/interactive_science_popup.h"

#include "app/interaction/media_item_hosts.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/timeline/playable_director.h"

namespace lp {

void InteractiveSciencePopup::BindPageExperience() {
    pageExperience = GetComponentInParent<ScienceItemHost>();
    // Recorded at binding, before a click can move the figure. This is the world position that
    // TargetLost() restores.
    if (const Transform* figure = professor.get()) professorPositionOrig_ = figure->position();
}

// Needed before a click can play anything. The item shares ownership of the timeline but holds the
// director only through a Ref, which is checked at each use.
void InteractiveSciencePopup::InitPlayableAssets(PlayableDirector* director, std::shared_ptr<TimelineAsset> timeline) {
    playableDirector_ = director;
    playableAsset_ = std::move(timeline);
}

void InteractiveSciencePopup::ClickedBehavior() {
    // The figure moves only if both it and its anchor exist; otherwise it stays put and the
    // timeline still plays.
    if (Transform* figure = professor.get())
        if (const Transform* anchor = professorAnchor.get()) figure->SetPosition(anchor->position());
    if (PlayableDirector* director = playableDirector_.get()) {
        // Assigned on every click and before Play(), so the director starts this item's timeline
        // whatever it held before.
        director->SetPlayableAsset(playableAsset_);
        director->Play();
    }
    GazeReticle::ToggleInstance(false);
}

void InteractiveSciencePopup::ResetExperience() {
    StopAllCoroutines();
    if (PlayableDirector* director = playableDirector_.get()) director->Stop();
    // Hides the figure where it stands; its position is put back only by TargetLost().
    if (Transform* figure = professor.get()) figure->gameObject()->SetActive(false);
}

void InteractiveSciencePopup::TargetLost() {
    StopAllCoroutines();
    if (Transform* figure = professor.get()) figure->SetPosition(professorPositionOrig_);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveSciencePopup>("InteractiveSciencePopup")
    .About("The presenter of a ScienceExperience: steps to its anchor and plays the page's timeline when chosen")
    .Base<InteractiveItem>()
    .Within<ScienceItemHost>()
    .Field("professor", &InteractiveSciencePopup::professor)
        .About("the figure that steps forward")
    .Field("professorAnchor", &InteractiveSciencePopup::professorAnchor)
        .About("where it steps to")
    .StateProperty("professorPositionOrig", [](const InteractiveSciencePopup& s) { return s.professorPositionOrig(); })
    .Op("ResetExperience", &InteractiveSciencePopup::ResetExperience);
}  // namespace

}  // namespace lp

/*
 * Turns the found and lost events of a page's image target into the state of that page. Awake
 * subscribes and gathers the experiences, and Start puts the page in its lost state. A found event
 * then either turns the experiences on at once or plays the intro and leaves the rest to
 * IntroWait; a lost event undoes both. The controllers share one process-wide record of the page
 * found last, which decides whether an intro may be skipped.
 */
#include "app/ar/experience_control.h"

#include "app/ar/experiences/particle_manager.h"
#include "app/ar/extended_trackable_event_handler.h"
#include "app/shell/ar_back_button_anchor.h"
#include "app/vr/gaze_reticle.h"
#include "app/vr/stereo_vr_helper.h"
#include "platform/engine/game_object.h"
#include "platform/engine/global.h"
#include "platform/engine/registry.h"

namespace lp {

namespace {
// A destroyed controller's number is kept beside the reference: the same-page rule reads it.
struct Current {
    Ref<ExperienceControl> controller;
    int experienceNumber = -1;
};
Current& current() { return Global<Current>(); }
}  // namespace

Ref<ExperienceControl> ExperienceControl::currentController() { return current().controller; }

// Forgets the reference and the number together, so the same-page rule in TrackingFound has
// nothing to match and cannot skip an intro.
void ExperienceControl::ClearController() { current() = Current{}; }

void ExperienceControl::Awake() {
    trackableHandler_ = GetComponentInChildren<ExtendedTrackableEventHandler>(true);
    if (trackableHandler_) {
        found_ = ScopedConnection<>(trackableHandler_->TrackingFound, [this] { TrackingFound(); });
        lost_ = ScopedConnection<>(trackableHandler_->TrackingLost, [this] { TrackingLost(); });
        imageTarget_ = trackableHandler_->transform();
    }
    // Made even when there is no handler, because TrackingLost, which Start calls, uses the
    // collection without a null check.
    collection_ = PageExperienceCollection::Create(GetComponents<PageExperience>());
}

void ExperienceControl::Start() { TrackingLost(); }

// The subscriptions capture `this`, so a handler that outlives the controller must drop them here.
void ExperienceControl::OnDestroy() {
    if (trackableHandler_) {
        found_.Disconnect();
        lost_.Disconnect();
    } else {  // the handler went first and took its events with it
        found_.Release();
        lost_.Release();
    }
}

void ExperienceControl::ShowReticle(bool on) {
    if (GazeReticle* reticle = GazeReticle::instance()) reticle->ToggleOnOff(on);
}

void ExperienceControl::TrackingFound() {
    // A hand-off to another scene is under way: the page must not become the current one or start
    // its intro now.
    if (StereoVRHelper::transitioning()) return;
    Current& remembered = current();
    if (remembered.controller.get() != this) {
        if (ExperienceControl* previous = remembered.controller.get()) {
            previous->introPlayed_ = false;  // going back to that page plays its intro again
        } else if (remembered.controller.set() && remembered.experienceNumber == experienceNumber) {
            // For example, page 3's controller died with its scene: get() is null but set() is
            // still true, so a new controller numbered 3 skips the intro, while one numbered 4
            // plays it.
            introPlayed_ = true;  // the same page, found again after a scene change
        }
        remembered = Current{Ref<ExperienceControl>(this), experienceNumber};
    }
    // Off for both paths below; only a page whose intro has played brings it back.
    ShowReticle(false);
    if (ParticleManager* particles = ParticleManager::Instance()) particles->ConnectToExperience(imageTarget_.get());
    if (ARBackButtonAnchor* anchor = ARBackButtonAnchor::Instance()) anchor->ConnectToExperience(this);
    if (introPlayed_) {
        if (usesReticle) ShowReticle(true);
        collection_->TurnOnExperiences();
        return;
    }
    if (PlayableDirector* director = playableDirector.get()) {
        director->Play();
        introWait_ = StartCoroutine(IntroWait());
    }
    // The experiences stay off while the intro runs; IntroWait reports IntroComplete to the
    // collection later.
    collection_->TurnOffExperiences();
}

void ExperienceControl::TrackingLost() {
    if (PlayableDirector* director = playableDirector.get()) {
        // The wait ends as soon as the director is no longer playing, so it is stopped along with
        // the director. Otherwise an intro cut short by losing the page would count as played.
        if (introWait_) StopCoroutine(introWait_);
        introWait_ = {};
        director->Stop();
    }
    if (ParticleManager* particles = ParticleManager::Instance()) particles->DisconnectFromExperience();
    if (ARBackButtonAnchor* anchor = ARBackButtonAnchor::Instance()) anchor->DisconnectFromExperience();
    if (resetExperienceOnTargetLost) introPlayed_ = false;
    ShowReticle(false);
    collection_->TargetLost();
}

Routine ExperienceControl::IntroWait() {
    // A director that is destroyed meanwhile ends the wait too, and the intro then counts as
    // played.
    co_await WaitWhile([this] { return playableDirector && playableDirector->state() == PlayState::Playing; });
    // Cleared because the routine is about to finish; a later TrackingLost then has no old handle
    // to stop.
    introWait_ = {};
    introPlayed_ = true;
    collection_->IntroComplete();
    if (usesReticle) ShowReticle(true);
}

namespace {
[[maybe_unused]] const auto registration = Register<ExperienceControl>("ExperienceControl")
    .About("One a printed page: plays the page's intro the first time the page is found, then turns on the page "
           "experiences on its own object")
    .Field("playableDirector", &ExperienceControl::playableDirector)
        .About("the page's intro; its experiences turn on when it has played (without one they never do)")
    .Field("usesReticle", &ExperienceControl::usesReticle)
        .About("show the gaze reticle on this page once its intro has played")
    .Field("resetExperienceOnTargetLost", &ExperienceControl::resetExperienceOnTargetLost)
        .About("play the intro again each time the page is found after it was lost")
    .State("experienceNumber", &ExperienceControl::experienceNumber)
    .StateProperty("IntroPlayed", [](const ExperienceControl& c) { return c.IntroPlayed(); })
    .Op("TrackingFound", &ExperienceControl::TrackingFound)
    .Op("TrackingLost", &ExperienceControl::TrackingLost);
}  // namespace

}  // namespace lp

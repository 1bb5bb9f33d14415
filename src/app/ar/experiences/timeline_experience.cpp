/*
 * Plays one timeline at a time for the page's items and waits in a coroutine for the director to
 * stop. A normal end clears the director, turns the page off and on again, and then runs the
 * stored completion. Losing the page stops the wait first, so that path never reaches the
 * completion.
 */
#include "app/ar/experiences/timeline_experience.h"

#include <utility>

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/tween/tweens.h"

namespace lp {

void TimelineExperience::Awake() { interactiveTimelines_.Find(*this); }

void TimelineExperience::PlayTimeline(std::shared_ptr<TimelineAsset> timeline, Action completion) {
    // Replaces the completion of a timeline still being waited for; that earlier one will not run.
    OnComplete = std::move(completion);
    StopCompletionWait();  // a wait left behind could not be stopped by a loss
    if (PlayableDirector* director = experienceDirector.get()) {
        director->SetPlayableAsset(std::move(timeline));
        director->Play();
    }
    // Started even without a director: the wait condition is then false at once, and the page
    // resets and completes.
    completionWait_ = StartCoroutine(CompletionWait());
}

Routine TimelineExperience::CompletionWait() {
    co_await WaitWhile([this] { return experienceDirector && experienceDirector->state() == PlayState::Playing; });
    // Cleared before the reset and the completion, so that a new PlayTimeline from either does not
    // try to stop this very routine.
    completionWait_ = {};
    ResetExperienceBehavior();
    // Emptied before the call, so it runs once and may itself store a new completion through
    // PlayTimeline.
    if (Action done = std::exchange(OnComplete, nullptr)) done();
}

void TimelineExperience::StopCompletionWait() {
    if (completionWait_) StopCoroutine(completionWait_);
    completionWait_ = {};
}

void TimelineExperience::ClearTimeline() {
    if (PlayableDirector* director = experienceDirector.get()) director->SetPlayableAsset(nullptr);
}

void TimelineExperience::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    interactiveTimelines_.SetActive(true);
}

void TimelineExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    for (const Ref<Transform>& model : models)
        if (Transform* t = model.get()) t->gameObject()->SetActive(false);
    interactiveTimelines_.SetActive(false);
}

void TimelineExperience::ResetExperienceBehavior() {
    ClearTimeline();
    // Goes through the page's own off and on calls, not straight to the two behaviors above.
    TurnOffExperience();
    TurnOnExperience();
}

void TimelineExperience::TargetLostBehavior() {
    // The tween set is shared, so this also cancels tweens started outside this page.
    Tweens::Get().CancelAll();
    // If the wait went on, a director that has stopped would look like a finished timeline and run
    // the completion.
    StopCompletionWait();
    ClearTimeline();
    TurnOffExperience();
}

namespace {
[[maybe_unused]] const auto registration = Register<TimelineExperience>("TimelineExperience")
    .About("A page whose items (InteractiveTimelines below it) each play a timeline over the page, its experiences off "
           "meanwhile")
    .Base<TimelineItemHost>()
    .Field("experienceDirector", &TimelineExperience::experienceDirector)
        .About("the PlayableDirector the items' timelines play on")
    .StateProperty("interactiveTimelines", [](const TimelineExperience& e) { return e.interactiveTimelines().items(); })
    .StateProperty("waitingForCompletion", [](const TimelineExperience& e) { return e.waitingForCompletion(); });
}  // namespace

}  // namespace lp

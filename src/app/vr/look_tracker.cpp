/*
 * Moves its own object, the point a look-at solver aims at, and fades the solver's weights.
 * SetTarget and Cycle set trackedTarget and call MoveToTarget, which tweens the point there; on
 * arrival Tracking pins it to the target each frame. ActivateTracking and DeactivateTracking fade
 * the look-at weight, and a completed fade-out runs SendHome, which returns the point to
 * homePosition. Tween ids and routine handles are cached so that a new action can stop the one it
 * replaces.
 */
#include "app/vr/look_tracker.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {
constexpr int kCycleLayer = 1;
}  // namespace

LookAtSolver* LookTracker::Solver() const {
    BipedIK* ik = bipedIk.get();
    return ik ? &ik->lookAt : nullptr;
}

// Each match is applied in turn, so with duplicates the last wins: if entries 0 and 2 are both
// named A, the point ends on 2. An unknown name changes nothing.
void LookTracker::SetTarget(const std::string& name) {
    for (size_t i = 0; i < lookTargets.size(); ++i)
        if (lookTargets[i].name == name) SetTarget(static_cast<int>(i));
}

void LookTracker::SetTarget(int index) {
    if (index < 0 || static_cast<size_t>(index) >= lookTargets.size()) {
        Runtime::Current().log().Warning("LookTracker: no look target numbered " + std::to_string(index));
        return;
    }
    SetTarget(lookTargets[static_cast<size_t>(index)].target.get());
}

void LookTracker::SetTarget(Transform* target) {
    // A chosen target ends the cycle; left running, the cycle would replace trackedTarget at its
    // next step.
    isCycling = false;
    RoutineScheduler& scheduler = RoutineScheduler::Get();
    if (scheduler.IsRunning(cyclingHandle)) scheduler.Stop(cyclingHandle);
    trackedTarget = target;
    MoveToTarget(1.f);
    if (trackerState == TrackerState::INACTIVE) ActivateTracking(0.75f, 1.f);
}

void LookTracker::MoveToTarget(float duration) {
    // Tracking would otherwise write the position each frame and fight the tween; it sees the flag
    // when it next resumes.
    isTracking = false;
    Tweens& tweens = Tweens::Get();
    if (tweens.IsTweening(trackIdCache)) tweens.Cancel(trackIdCache);
    const Transform* target = trackedTarget.get();
    if (!target) return;  // nothing to go to: the point stays
    Ref<LookTracker> self(this);
    trackIdCache = tweens.Move(gameObject(), transform()->position(), target->position(), duration)
                       .SetOnUpdate([self](Vector3) {
                           // Re-aims the running tween at the target's present position, so a
                           // target that moves is still met at the end.
                           if (LookTracker* tracker = self.get())
                               if (const Transform* moving = tracker->trackedTarget.get())
                                   Tweens::Get().SetTo(tracker->trackIdCache, moving->position());
                       })
                       .SetOnComplete([self] {
                           LookTracker* tracker = self.get();
                           if (!tracker) return;
                           RoutineScheduler& scheduler = RoutineScheduler::Get();
                           if (!scheduler.IsRunning(tracker->trackingHandle))
                               tracker->trackingHandle = scheduler.Run(Tracking(self));
                       })
                       .id;
}

// The loop ends when MoveToTarget or SendHome clears isTracking, or when the tracker is gone. A
// missing target leaves the point where it is while the loop goes on.
Routine LookTracker::Tracking(Ref<LookTracker> self) {
    self->isTracking = true;
    while (self && self->isTracking && self->trackerState == TrackerState::ACTIVE) {
        if (const Transform* target = self->trackedTarget.get()) self->transform()->SetPosition(target->position());
        co_await NextFrame();
    }
}

void LookTracker::SetLoopingTargets(const std::string& targets) {
    std::vector<int> indices;
    // Every comma ends a piece, so "A," is "A" and "": pieces are not trimmed.
    auto match = [&](const std::string& name) {
        for (size_t i = 0; i < lookTargets.size(); ++i)
            if (lookTargets[i].name == name) indices.push_back(static_cast<int>(i));
    };
    // For "A,B" the loop finds the comma at 1, matches A and moves start to 2; the tail B has no
    // comma and is matched after the loop.
    size_t start = 0;
    for (size_t comma; (comma = targets.find(',', start)) != std::string::npos; start = comma + 1)
        match(targets.substr(start, comma - start));
    match(targets.substr(start));

    RoutineScheduler& scheduler = RoutineScheduler::Get();
    // The old cycle stops even if the new list matches nothing.
    if (scheduler.IsRunning(cyclingHandle)) scheduler.Stop(cyclingHandle);
    if (indices.empty()) {
        Runtime::Current().log().Warning("LookTracker: no look target is named in \"" + targets + "\"");
        return;
    }
    cyclingHandle = scheduler.Run(Cycle(Ref<LookTracker>(this), std::move(indices)), kCycleLayer);
}

Routine LookTracker::Cycle(Ref<LookTracker> self, std::vector<int> indices) {
    self->isCycling = true;
    size_t p = 0;
    self->ActivateTracking(0.3f, 1.f);
    while (self && self->isCycling) {
        // Advances before use, so indices 0, 2, 3 are visited as 2, 3, 0 and round again; a single
        // entry stays at position 0.
        p = p + 1 < indices.size() ? p + 1 : 0;
        // The indices are positions in lookTargets, so that list must not shrink or be reordered
        // while a cycle runs.
        self->trackedTarget = self->lookTargets[static_cast<size_t>(indices[p])].target;
        self->MoveToTarget(1.f);
        // Longer than the 1 s move, so the point arrives and follows the target for about 0.5 to 1
        // s before the next step.
        co_await WaitSeconds(Runtime::Current().random().Range(1.5f, 2.f));
    }
}

void LookTracker::SetTrackingState(bool state) {
    if (state) ActivateTracking(0.3f, 1.f);
    else DeactivateTracking(0.3f);
}

void LookTracker::ActivateTracking(float activationSpeed, float targetWeight) {
    // Set at once, not after the fade, because Tracking runs only while the state is ACTIVE.
    trackerState = TrackerState::ACTIVE;
    // A targetWeight of 1 with a weightLimit of 0.6 fades to 0.6.
    FadeSolver(idCache, &LookAtSolver::weight, Mathf::Clamp(targetWeight, 0.f, weightLimit), activationSpeed);
}

// The state stays ACTIVE until the fade completes, so the point can keep following its target
// while the look fades.
void LookTracker::DeactivateTracking(float deactivationSpeed) {
    Ref<LookTracker> self(this);
    FadeSolver(idCache, &LookAtSolver::weight, 0.f, deactivationSpeed).SetOnComplete([self] {
        if (LookTracker* tracker = self.get()) tracker->SendHome();
    });
}

// Has its own cached id, so it runs beside the look-at fade; weightLimit is not applied here.
void LookTracker::ChangeBodyWeight(float targetWeight) {
    FadeSolver(weightIdCache, &LookAtSolver::bodyWeight, targetWeight, 0.5f);
}

// Fades one solver weight, chosen by member pointer, and leaves the tween's id in the caller's
// cache. The returned reference lets DeactivateTracking add its completion step.
Tween& LookTracker::FadeSolver(int& id, float LookAtSolver::*weight, float to, float seconds) {
    Tweens& tweens = Tweens::Get();
    if (tweens.IsTweening(id)) tweens.Cancel(id);
    const LookAtSolver* solver = Solver();
    Ref<BipedIK> ik = bipedIk;
    // Starts from the present weight, so a fade broken off at 0.4 goes on from 0.4 without a jump.
    // The callback holds the BipedIK, not the tracker.
    Tween& fade = tweens.Value(gameObject(), solver ? solver->*weight : 0.f, to, seconds).SetOnUpdate([ik, weight](float value) {
        if (BipedIK* body = ik.get()) body->lookAt.*weight = value;
    });
    id = fade.id;
    return fade;
}

void LookTracker::SendHome() {
    // Tracking, the running move and the cycle are all ended before the move home, since each
    // could pull the point away again.
    isTracking = false;
    isCycling = false;
    trackerState = TrackerState::INACTIVE;
    Tweens& tweens = Tweens::Get();
    if (tweens.IsTweening(trackIdCache)) tweens.Cancel(trackIdCache);
    RoutineScheduler& scheduler = RoutineScheduler::Get();
    if (scheduler.IsRunning(cyclingHandle)) scheduler.Stop(cyclingHandle);
    // Kept in trackIdCache so that the next MoveToTarget can cancel it.
    trackIdCache = tweens.MoveLocal(gameObject(), homePosition, 0.1f).id;
}

// Every look tracker's cycle runs in this layer: one tracker going stops them all.
void LookTracker::OnDestroy() { RoutineScheduler::Get().StopLayer(kCycleLayer); }

namespace {
// The casts choose among overloads that share one name, which a bare member pointer would leave
// ambiguous.
[[maybe_unused]] const auto registration = Register<LookTracker>("LookTracker")
    .About("The look point of a character's look-at solver: moves onto named targets, cycles through them, fades the "
           "look in and out")
    .Field("bipedIk", &LookTracker::bipedIk)
        .About("the character's BipedIK, whose look-at solver aims at this object")
    .Field("homePosition", &LookTracker::homePosition)
        .About("where the look point rests when tracking is off (local to its parent)")
    .Field("weightLimit", &LookTracker::weightLimit)
        .About("the highest look-at weight ActivateTracking sets")
    .Field("lookTargets", &LookTracker::lookTargets)
        .About("the named targets {name, target}, in order")
    .StateProperty("trackedTarget", [](const LookTracker& t) { return t.trackedTarget; })
    .State("isTracking", &LookTracker::isTracking)
    .State("isCycling", &LookTracker::isCycling)
    .State("trackerState", &LookTracker::trackerState)
    .State("idCache", &LookTracker::idCache)
    .State("weightIdCache", &LookTracker::weightIdCache)
    .State("trackIdCache", &LookTracker::trackIdCache)
    .Op("SetTarget", static_cast<void (LookTracker::*)(const std::string&)>(&LookTracker::SetTarget))
        .About("looks at the target of that name (each entry of the name, in order)")
    .Op("SetTarget", static_cast<void (LookTracker::*)(int)>(&LookTracker::SetTarget))
        .About("looks at the target of that index")
    .Op("SetTarget", static_cast<void (LookTracker::*)(Transform*)>(&LookTracker::SetTarget))
        .About("looks at that object")
    .Op("SetLoopingTargets", &LookTracker::SetLoopingTargets)
        .About("cycles through the targets named in a comma-separated list, every 1.5 to 2 seconds")
    .Op("SetTrackingState", &LookTracker::SetTrackingState)
        .About("true: fades the look in over 0.3 s; false: fades it out and sends the point home")
    .Op("ActivateTracking", static_cast<void (LookTracker::*)()>(&LookTracker::ActivateTracking))
        .About("fades the look-at weight to 1 (at most weightLimit) over 0.3 s")
    .Op("ActivateTracking", static_cast<void (LookTracker::*)(float)>(&LookTracker::ActivateTracking))
        .About("the same over the given seconds")
    .Op("DeactivateTracking", static_cast<void (LookTracker::*)()>(&LookTracker::DeactivateTracking))
        .About("fades the look-at weight to 0 over 0.3 s, then sends the point home in 0.1 s")
    .Op("DeactivateTracking", static_cast<void (LookTracker::*)(float)>(&LookTracker::DeactivateTracking))
        .About("the same over the given seconds")
    .Op("ChangeBodyWeight", &LookTracker::ChangeBodyWeight)
        .About("fades the solver's body weight to the given value over 0.5 s");
}  // namespace

}  // namespace lp

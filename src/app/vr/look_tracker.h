#pragma once
// LookTracker: turns a character's head and body towards named targets. Its own object is the
// look point the character's look-at solver aims at: it moves the point onto a target (and keeps
// it there while the target moves), cycles through several at random intervals, and fades the
// solver's weight and body weight so the character turns into and out of looking smoothly.
// The character's authored events call it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/look_at_solver.h"
#include "platform/engine/codec.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"
#include "platform/routine/routine.h"
#include "platform/tween/tween.h"

namespace lp {

struct LookTarget {
    std::string name;
    Ref<Transform> target;

    static void Describe(StructFields<LookTarget>& fields) {
        fields.Field("name", &LookTarget::name).Field("target", &LookTarget::target);
    }
};

enum class TrackerState : int32_t { ACTIVE = 0, INACTIVE = 1 };

template <>
struct EnumNames<TrackerState> {
    static constexpr std::pair<std::string_view, TrackerState> entries[] = {{"ACTIVE", TrackerState::ACTIVE},
                                                                            {"INACTIVE", TrackerState::INACTIVE}};
};

class LookTracker : public Component {
public:
    Ref<BipedIK> bipedIk;
    Vector3 homePosition;
    float weightLimit = 1.f;
    std::vector<LookTarget> lookTargets;

    Ref<Transform> trackedTarget;
    bool isTracking = false;
    bool isCycling = false;
    TrackerState trackerState = TrackerState::INACTIVE;
    int idCache = -1;
    int weightIdCache = -1;
    int trackIdCache = -1;
    RoutineHandle trackingHandle;
    RoutineHandle cyclingHandle;

    void SetTarget(const std::string& name);
    void SetTarget(int index);
    void SetTarget(Transform* target);
    void SetLoopingTargets(const std::string& targets);
    void SetTrackingState(bool state);
    void ActivateTracking() { ActivateTracking(0.3f, 1.f); }
    void ActivateTracking(float activationSpeed) { ActivateTracking(activationSpeed, 1.f); }
    void ActivateTracking(float activationSpeed, float targetWeight);
    void DeactivateTracking() { DeactivateTracking(0.3f); }
    void DeactivateTracking(float deactivationSpeed);
    void ChangeBodyWeight(float targetWeight);

    void OnDestroy() override;

private:
    LookAtSolver* Solver() const;
    // Fades one of the solver's weights from where it is to `to`; a fade already running under
    // `id` gives way, and `id` names the new one.
    Tween& FadeSolver(int& id, float LookAtSolver::*weight, float to, float seconds);
    // Moves the look point onto trackedTarget over `duration` seconds, then follows it.
    void MoveToTarget(float duration);
    void SendHome();
    static Routine Tracking(Ref<LookTracker> self);
    static Routine Cycle(Ref<LookTracker> self, std::vector<int> indices);
};

}  // namespace lp

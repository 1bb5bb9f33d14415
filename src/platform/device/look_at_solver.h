#pragma once
// BipedIK and its look-at solver: turns a character's spine and head towards a target point
// every late frame, by weights. `weight` is the solver's overall weight (0: the character's own
// pose); `bodyWeight` and `headWeight` say how much of the turn the spine and the head take.
// A bone turns so that its forward axis (+z) points more towards the target.
//
// The solver bends the pose it finds: what it wrote last frame is taken back first, and a bone
// that something else turned meanwhile (an animation) is taken as posed anew.
#include <vector>

#include "platform/engine/codec.h"
#include "platform/engine/component.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace lp {

class LookAtSolver {
public:
    Ref<Transform> target;  // the look point
    Ref<Transform> head;
    std::vector<Ref<Transform>> spine;  // root first
    float weight = 0.f;
    float bodyWeight = 0.5f;
    float headWeight = 1.f;

    static void Describe(StructFields<LookAtSolver>& fields) {
        fields.Field("target", &LookAtSolver::target)
            .Field("head", &LookAtSolver::head)
            .Field("spine", &LookAtSolver::spine)
            .Field("weight", &LookAtSolver::weight)
            .Field("bodyWeight", &LookAtSolver::bodyWeight)
            .Field("headWeight", &LookAtSolver::headWeight);
    }

    void Solve();

private:
    struct Pose {
        Ref<Transform> bone;
        Quaternion posed;    // the pose found, which the solver bends
        Quaternion written;  // what the solver last left there
    };
    Pose& PoseOf(Transform& bone);
    static void TurnTowards(Transform& bone, const Vector3& point, float amount);
    std::vector<Pose> poses_;
};

class BipedIK : public Component {
public:
    LookAtSolver lookAt;

    void LateUpdate() override { lookAt.Solve(); }
};

}  // namespace lp

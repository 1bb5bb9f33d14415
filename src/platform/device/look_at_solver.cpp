/*
 * Bends a chain of bones towards a point in three steps: put back the pose found, turn the spine
 * and then the head, and record what was written. That record lets the next Solve tell its own
 * bending from a pose set by something else.
 */
#include "platform/device/look_at_solver.h"

#include <cmath>

#include "platform/engine/math/mathf.h"
#include "platform/engine/registry.h"

namespace lp {

// The reference points into poses_, and a later call may grow that vector, so use it before asking
// for another bone.
LookAtSolver::Pose& LookAtSolver::PoseOf(Transform& bone) {
    for (Pose& pose : poses_)
        if (pose.bone.get() == &bone) return pose;
    poses_.push_back({Ref<Transform>(&bone), bone.localRotation, bone.localRotation});
    return poses_.back();
}

void LookAtSolver::TurnTowards(Transform& bone, const Vector3& point, float amount) {
    const Vector3 toPoint = point - bone.position();
    // A target less than about a millionth of a unit away gives no usable direction, so the bone
    // stays put.
    if (amount <= 0.f || toPoint.sqrMagnitude() < 1e-12f) return;
    const Quaternion turn = Quaternion::FromToRotation(bone.forward(), toPoint);
    bone.SetRotation(Quaternion::Slerp(Quaternion::identity, turn, amount) * bone.rotation());
}

void LookAtSolver::Solve() {
    // Back to the pose found before bending it again.
    std::vector<Transform*> bones;
    for (const Ref<Transform>& ref : spine)
        if (Transform* bone = ref.get()) bones.push_back(bone);
    Transform* headBone = head.get();
    if (headBone) bones.push_back(headBone);
    for (Transform* bone : bones) {
        Pose& pose = PoseOf(*bone);
        if (bone->localRotation != pose.written) pose.posed = bone->localRotation;
        bone->localRotation = pose.posed;
    }

    const float w = Mathf::Clamp01(weight);
    if (const Transform* look = target.get(); look && w > 0.f) {
        const Vector3 point = look->position();
        const size_t spineBones = bones.size() - (headBone ? 1 : 0);
        // The spine bones take equal parts of the body's share, lowest first: each turns the same
        // fraction f of what is left, (1 - f)^n = 1 - share.
        if (spineBones > 0) {
            const float share = w * Mathf::Clamp01(bodyWeight);
            // With share 0.5 and two bones f is about 0.293: each leaves 0.707 of the turn, and
            // 0.707 squared is 0.5.
            const float f = 1.f - std::pow(1.f - share, 1.f / static_cast<float>(spineBones));
            for (size_t i = 0; i < spineBones; ++i) TurnTowards(*bones[i], point, f);
        }
        if (headBone) TurnTowards(*headBone, point, w * Mathf::Clamp01(headWeight));
    }
    // Without this record the bent rotation would pass for a new pose next frame and the turn
    // would build up.
    for (Transform* bone : bones) PoseOf(*bone).written = bone->localRotation;
}

namespace {
[[maybe_unused]] const auto registration = Register<BipedIK>("BipedIK")
    .About("A character's inverse kinematics: its look-at solver turns the spine and head towards a point")
    .Field("lookAt", &BipedIK::lookAt)
        .About("the look-at solver: target (the look point), head, spine (root first), weight, bodyWeight, headWeight");
}  // namespace

}  // namespace lp

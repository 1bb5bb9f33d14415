/*
 * Plays the frames a scenario sets up through the backend interface. Install hands ownership to
 * the tracker and keeps a plain reference, which stays good until another backend is set.
 */
#include "platform/ar/scripted_tracker.h"

#include <memory>

#include "platform/ar/tracker.h"

namespace lp::ar {

ScriptedTracker& ScriptedTracker::Install() {
    auto backend = std::make_unique<ScriptedTracker>();
    ScriptedTracker& scripted = *backend;
    Tracker::Get().SetBackend(std::move(backend));
    return scripted;
}

void ScriptedTracker::Track(std::string name, const Matrix4x4& cameraInTarget, std::string id) {
    // The name must be copied before the next line moves it away.
    trackedId_ = id.empty() ? name : std::move(id);
    tracked_ = std::move(name);
    cameraInTarget_ = cameraInTarget;
}

Matrix4x4 ScriptedTracker::HeadOn(const Vector3& pointInTarget, float distance) {
    const Quaternion lookingDown = Quaternion::LookRotation(Vector3::down, Vector3::forward);
    return Matrix4x4::TRS(pointInTarget + Vector3::up * distance, lookingDown, Vector3::one);
}

bool ScriptedTracker::LoadData(const std::vector<std::string>& paths) {
    loads_.push_back(paths);
    return true;
}

bool ScriptedTracker::Update(TrackingState& state, bool tracking) {
    // After NoTrackingState(2), two calls return false without touching the state, and the third
    // fills it again.
    if (noStateFrames_ > 0) {
        --noStateFrames_;
        return false;
    }
    state.result.Clear();
    if (tracking && !tracked_.empty()) {
        TrackedTarget& target = state.result.Add();
        if (target.name != tracked_) target.name = tracked_;  // no copy while it stays the same
        if (target.id != trackedId_) target.id = trackedId_;
        // The scenario gives the camera in the page's space; a pose is the page in camera space,
        // hence the inverse.
        target.pose = cameraInTarget_.inverse();
    }
    return true;
}

}  // namespace lp::ar

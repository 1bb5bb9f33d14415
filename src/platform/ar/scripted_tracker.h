#pragma once
// ScriptedTracker: the test instrument. The scenario says what each frame shows: a target
// tracked with the camera at a pose relative to the page, nothing tracked, or frames without a
// tracking state. It also counts what the tracker was asked to do, for tests.
#include <string>
#include <vector>

#include "platform/ar/tracker_backend.h"
#include "platform/engine/math/math.h"

namespace lp::ar {

class ScriptedTracker : public TrackerBackend {
public:
    // Makes a fresh scripted backend the current tracker's and returns it.
    static ScriptedTracker& Install();

    // From the next state on: `name` tracked, seen by a camera at `cameraInTarget` (the camera's
    // pose in the page's space; a page lies in its x–z plane, facing +y).
    void Track(std::string name, const Matrix4x4& cameraInTarget, std::string id = {});
    void TrackNothing() { tracked_.clear(); }
    // The next `frames` states are none.
    void NoTrackingState(int frames) { noStateFrames_ = frames; }

    const std::string& trackedName() const { return tracked_; }
    const Matrix4x4& cameraInTarget() const { return cameraInTarget_; }
    void SetCameraInTarget(const Matrix4x4& cameraInTarget) { cameraInTarget_ = cameraInTarget; }

    // The camera facing a page point head-on from `distance`, its top towards the page's top.
    static Matrix4x4 HeadOn(const Vector3& pointInTarget, float distance);

    struct Counts {
        int trackerStarts = 0, trackerStops = 0, releases = 0, cameraStarts = 0, cameraStops = 0;
    };
    const Counts& counts() const { return counts_; }
    const std::vector<std::vector<std::string>>& loads() const { return loads_; }
    TrackingOption option() const { return option_; }

    void StartTracking() override { ++counts_.trackerStarts; }
    void StopTracking() override { ++counts_.trackerStops; }
    void Release() override { ++counts_.releases; }
    bool LoadData(const std::vector<std::string>& paths) override;
    void SetTrackingOption(TrackingOption option) override { option_ = option; }
    void StartCamera() override { ++counts_.cameraStarts; }
    void StopCamera() override { ++counts_.cameraStops; }
    float maxZoom() const override { return maxZoom_; }
    void SetMaxZoom(float maxZoom) { maxZoom_ = maxZoom; }

    bool Update(TrackingState& state, bool tracking) override;

private:
    std::string tracked_, trackedId_;
    Matrix4x4 cameraInTarget_ = Matrix4x4::identity;
    int noStateFrames_ = 0;
    Counts counts_;
    std::vector<std::vector<std::string>> loads_;
    TrackingOption option_ = TrackingOption::Normal;
    float maxZoom_ = 4.f;
};

}  // namespace lp::ar

#pragma once
// Tracker: the AR tracker, one per process. It offers what the app calls — start, stop and
// destroy the tracker, add and load tracker data, the tracking option, the per-frame tracking
// state and its result, extracting a packaged data file, the camera, and a digital zoom — and,
// as its own scene manager, keeps the AR camera registered to the first tracked target every
// frame (camera world = target world × pose⁻¹).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ar/tracker_backend.h"
#include "platform/ar/tracking.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {
class Camera;
}

namespace lp::ar {

class ImageTargetBehaviour;

class Tracker {
public:
    Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    static Tracker& Get();

    void SetBackend(std::unique_ptr<TrackerBackend> backend);
    TrackerBackend& backend() { return *backend_; }

    bool StartTracker(TrackerType type);
    void StopTracker();
    void DestroyTracker();
    bool trackerRunning() const { return trackerRunning_; }

    // Queues a data file; `packagedAsset` names it relative to the packaged assets.
    void AddTrackerData(const std::string& path, bool packagedAsset);
    // Loads the queued files.
    bool LoadTrackerData();
    const std::vector<std::string>& loadedData() const { return loaded_; }

    void SetTrackingOption(TrackingOption option);
    TrackingOption trackingOption() const { return option_; }

    // This frame's state, or none. Asking again in the same frame gives the same answer.
    const TrackingState* UpdateTrackingState();
    static const TrackingResult& GetTrackingResult(const TrackingState& state) { return state.result; }

    // Copies a packaged file into the app's storage over a later frame, then calls
    // `completion` with the stored file's full path (not at all when it cannot be copied).
    Routine ExtractPackagedAsset(std::string fileName, std::function<void(const std::string&)> completion);

    void StartCamera();
    void StopCamera();
    bool cameraRunning() const { return cameraRunning_; }

    float maxZoom() const { return backend_->maxZoom(); }
    float zoom() const { return zoom_; }
    // Whole or fractional zoom steps, clamped to 0 (none) .. maxZoom.
    void SetZoom(float zoom);

    // The camera kept registered to the tracked target: the scene's main camera unless set.
    void SetArCamera(Camera* camera);

private:
    void RegisterCamera();

    std::unique_ptr<TrackerBackend> backend_;
    bool trackerRunning_ = false;
    bool cameraRunning_ = false;
    TrackingOption option_ = TrackingOption::Normal;
    float zoom_ = 0.f;
    std::vector<std::string> queued_, loaded_;
    TrackingState state_;
    bool hasState_ = false;
    int64_t stateFrame_ = -1;
    Ref<Camera> arCamera_;
    Ref<ImageTargetBehaviour> registeredTo_;
};

}  // namespace lp::ar

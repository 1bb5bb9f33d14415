/*
 * Stands between the app and a replaceable backend: running flags, queued data, option and zoom
 * are kept here and passed on, and the backend supplies the tracking state. The app asks for that
 * state during its update; RegisterCamera, hooked in to run later in the frame, reuses the cached
 * answer to place the camera. In a frame where nobody asked, the camera stays where it was.
 */
#include "platform/ar/tracker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/ar/image_target_behaviour.h"
#include "platform/ar/scripted_tracker.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/current.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp::ar {

Tracker::Tracker() : backend_(std::make_unique<ScriptedTracker>()) {
    // After every Update: the app has routed this frame's result, so a newly found target has
    // been placed before the camera is registered to it.
    Runtime::Current().AddPhaseHook(Phase::Routines, HookOrder::TrackerCamera, [this] { RegisterCamera(); });
}

Tracker& Tracker::Get() { return Global<Tracker>(); }

void Tracker::SetBackend(std::unique_ptr<TrackerBackend> backend) {
    backend_ = std::move(backend);
    hasState_ = false;
    // Forgetting the frame number makes the next UpdateTrackingState ask the new backend, even
    // within the same frame.
    stateFrame_ = -1;
}

bool Tracker::StartTracker(TrackerType type) {
    if (type != TrackerType::Image) return false;
    if (!trackerRunning_) backend_->StartTracking();
    trackerRunning_ = true;
    return true;
}

void Tracker::StopTracker() {
    if (trackerRunning_) backend_->StopTracking();
    trackerRunning_ = false;
}

void Tracker::DestroyTracker() {
    StopTracker();
    backend_->Release();
    loaded_.clear();
    queued_.clear();
}

void Tracker::AddTrackerData(const std::string& path, bool packagedAsset) {
    queued_.push_back(packagedAsset ? CurrentAssets().Resolve(path).string() : path);
}

bool Tracker::LoadTrackerData() {
    if (queued_.empty()) return true;
    const bool ok = backend_->LoadData(queued_);
    loaded_.insert(loaded_.end(), queued_.begin(), queued_.end());
    queued_.clear();
    return ok;
}

void Tracker::SetTrackingOption(TrackingOption option) {
    option_ = option;
    backend_->SetTrackingOption(option);
}

const TrackingState* Tracker::UpdateTrackingState() {
    const int64_t frame = CurrentFrame();
    // The backend is asked once per frame however often the app calls, since an Update may advance
    // it, as the scripted countdown does.
    if (frame != stateFrame_) {
        stateFrame_ = frame;
        hasState_ = backend_->Update(state_, trackerRunning_ && cameraRunning_);
    }
    return hasState_ ? &state_ : nullptr;
}

Routine Tracker::ExtractPackagedAsset(std::string fileName, std::function<void(const std::string&)> completion) {
    Runtime& runtime = Runtime::Current();
    std::filesystem::path source, target;
    try {
        // Both paths are worked out before the first suspension, so a name that cannot be resolved
        // is logged without waiting a frame.
        source = runtime.assets().Resolve(fileName);
        target = runtime.application().persistentDataPath() / AssetDatabase::Normalise(fileName);
    } catch (const std::exception& e) {
        LogError("Cannot extract \"" + fileName + "\": " + e.what());
        co_return;
    }
    co_await NextFrame();
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        LogError("Cannot extract \"" + fileName + "\": " + ec.message());
        co_return;
    }
    if (completion) completion(target.string());
}

void Tracker::StartCamera() {
    if (!cameraRunning_) backend_->StartCamera();
    cameraRunning_ = true;
}

void Tracker::StopCamera() {
    if (cameraRunning_) backend_->StopCamera();
    cameraRunning_ = false;
}

void Tracker::SetZoom(float zoom) {
    // NaN is caught first because clamp would let it through, and the inner max keeps the upper
    // bound from falling below the lower one, which clamp requires.
    zoom_ = std::isnan(zoom) ? 0.f : std::clamp(zoom, 0.f, std::max(0.f, backend_->maxZoom()));
    backend_->SetZoom(zoom_);
}

void Tracker::SetArCamera(Camera* camera) { arCamera_ = camera; }

void Tracker::RegisterCamera() {
    if (!hasState_ || stateFrame_ != CurrentFrame()) return;
    const TrackedTarget* tracked = state_.result.FirstTracked();
    if (!tracked) return;
    // The lookup by name runs only when the target changes or the remembered one is gone.
    if (!registeredTo_ || registeredTo_->targetName != tracked->name) registeredTo_ = ImageTargetBehaviour::Find(tracked->name);
    Camera* camera = arCamera_ ? arCamera_.get() : Camera::main();
    if (!registeredTo_ || !camera) return;
    // Without rotation, a target at z 5 seen 2 ahead of the camera puts the camera at z 3.
    const Matrix4x4 world = registeredTo_->transform()->localToWorldMatrix() * tracked->pose.inverse();
    camera->transform()->SetPositionAndRotation(world.GetPosition(), world.rotation());
}

}  // namespace lp::ar

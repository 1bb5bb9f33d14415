#pragma once
// ImageTargetManager: one per AR scene. It starts the camera and the tracker, loads the tracker
// data of every page in the scene, and each frame turns the tracker's result into found and
// lost calls on the pages' image targets: at most one page is current, and a switch from page
// A to page B in one frame reports A lost before B found.
#include <string>
#include <utility>
#include <vector>

#include "platform/ar/camera_background.h"
#include "platform/ar/camera_control.h"
#include "platform/ar/image_target_behaviour.h"
#include "platform/ar/tracking.h"

namespace lp {

class ExperienceControl;

class ImageTargetManager : public ar::CameraControlBehaviour {
public:
    std::vector<Ref<ExperienceControl>> experiences;

    // In the order the pages were registered.
    const std::vector<std::pair<std::string, Ref<ar::ImageTargetBehaviour>>>& imageTrackablesMap() const { return trackables_; }
    ar::ImageTargetBehaviour* currentlyTargeted() const { return current_.get(); }
    ar::CameraBackgroundBehaviour* cameraBackgroundBehaviour() const { return background_.get(); }

    void SetNormalMode();
    void SetExtendedMode();
    void SetMultiMode();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    void AddTrackable(ar::ImageTargetBehaviour* behaviour);
    ar::ImageTargetBehaviour* Lookup(const std::string& name) const;
    void AddTrackerData();
    void ReportLost();

    std::vector<std::pair<std::string, Ref<ar::ImageTargetBehaviour>>> trackables_;
    Ref<ar::CameraBackgroundBehaviour> background_;
    Ref<ar::ImageTargetBehaviour> current_;
    // A tracked name no page carries, already reported once.
    std::string unknownName_;
};

}  // namespace lp

#pragma once
// VisionTracker: the tracker backend that looks at real camera pictures. Each frame it follows
// the page it has (or, without one, looks for any loaded page), and reports it with its pose.
//   normal (1)        one page at a time
//   extended (2)      a page that leaves the view is still reported, where it was, for a moment
//   multi-target (4)  further pages in view are looked for too and listed after the first
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ar/camera/frame_source.h"
#include "platform/ar/tracker_backend.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/frame_tracker.h"

namespace lp::vision {

class VisionTracker : public ar::TrackerBackend {
public:
    static constexpr float kMaxZoom = 10;       // zoom steps
    static constexpr int kExtendedFrames = 10;  // frames a lost page is still reported, extended

    explicit VisionTracker(std::unique_ptr<FrameSource> source);
    ~VisionTracker() override;

    // Each file is read once (however often or however spelled it is named again), and the
    // detector is rebuilt only when a load adds a book.
    bool LoadData(const std::vector<std::string>& paths) override;
    void Release() override;
    void SetTrackingOption(ar::TrackingOption option) override { option_ = option; }
    void StartCamera() override;
    void StopCamera() override;
    void SetZoom(float zoom) override { zoom_ = zoom; }
    float maxZoom() const override { return kMaxZoom; }
    bool Update(ar::TrackingState& state, bool tracking) override;

    const Detector& detector() const { return detector_; }
    const std::optional<Detection>& lastDetection() const { return current_; }
    double lastDetectMs() const { return lastDetectMs_; }
    double lastTrackMs() const { return lastTrackMs_; }
    // How often the detector was rebuilt from the loaded books.
    size_t rebuildCount() const { return rebuilds_; }

private:
    void Rebuild();
    void ApplyZoom(const cv::Mat& frame);
    void Report(ar::TrackingState& state, const Detection& found, const CameraIntrinsics& camera) const;
    void ShowFrame(ar::TrackingState& state, const cv::Mat& bgr);

    std::unique_ptr<FrameSource> source_;
    bool cameraOpen_ = false;
    bool reportedCameraProblem_ = false;
    std::vector<TargetDatabase> databases_;
    std::vector<std::string> loadedFiles_;  // canonical paths of the files read
    size_t rebuilds_ = 0;
    Detector detector_;
    FrameTracker follower_;
    ar::TrackingOption option_ = ar::TrackingOption::Normal;
    float zoom_ = 0;
    std::optional<Detection> current_;
    int lostFrames_ = 0;
    double lastDetectMs_ = 0, lastTrackMs_ = 0;
    CameraIntrinsics zoomed_;
    // Reused each frame.
    cv::Mat frame_, view_, gray_;
    std::vector<Detection> others_;
    std::vector<int> skip_;
    std::shared_ptr<Texture> picture_;
};

}  // namespace lp::vision

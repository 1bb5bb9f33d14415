#pragma once
// VisionTracker: the tracker backend that looks at real camera pictures. Each frame it follows
// the pages it has; the search for a page (or, multi-target, for more) runs beside the frame.
//   normal (1)        one page at a time
//   extended (2)      a page that leaves the view is still reported, where it was, for a moment
//   multi-target (4)  further pages in view are looked for too and listed after the first
// The camera is read on a thread of its own and the search runs on another, each taking the
// newest picture: what the search finds in an older frame is carried on to the current one by
// following it there. With RuntimeOptions::deterministicLoads (runs at a fixed frame time) each
// frame takes the camera's next picture and waits for the search of it, so runs repeat exactly.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ar/camera/frame_reader.h"
#include "platform/ar/camera/frame_source.h"
#include "platform/ar/tracker_backend.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/page_search.h"

namespace lp::vision {

class VisionTracker : public ar::TrackerBackend {
public:
    static constexpr float kMaxZoom = 10;       // zoom steps
    static constexpr int kExtendedFrames = 10;  // frames a lost page is still reported, extended
    static constexpr int kMaxPages = 5;         // followed at once, multi-target

    explicit VisionTracker(std::unique_ptr<FrameSource> source);
    ~VisionTracker() override;

    // Each file is read once (however often or however spelled it is named again), and the
    // detector changes only when a load adds a book.
    bool LoadData(const std::vector<std::string>& paths) override;
    void Release() override;
    void SetTrackingOption(ar::TrackingOption option) override { option_ = option; }
    // Starts the camera's thread and the search's; stopping joins them, and nothing either was
    // at is reported after.
    void StartCamera() override;
    void StopCamera() override;
    void SetZoom(float zoom) override;
    float maxZoom() const override { return kMaxZoom; }
    bool Update(ar::TrackingState& state, bool tracking) override;

    const Detector& detector() const { return detector_; }
    const std::optional<Detection>& lastDetection() const { return current_; }
    // The camera picture in view: its number from the camera's start; -1 before the first.
    int64_t frameNumber() const { return taken_.number; }
    int64_t pictureNumber() const override { return taken_.number; }
    const std::string* pageInView() const override;
    // The frame the last search answered for.
    int64_t searchedFrame() const { return answer_.frame; }
    // Set before StartCamera; see PageSearch::Hook.
    void SetSearchHook(PageSearch::Hook hook) { searchHook_ = std::move(hook); }
    double lastDetectMs() const { return lastDetectMs_; }
    double lastTrackMs() const { return lastTrackMs_; }
    // How often loads changed the detector (each adding one book or more).
    size_t rebuildCount() const { return rebuilds_; }

private:
    void AddBooks(std::vector<TargetDatabase> books);
    void ReportCameraProblem();
    void NoteShownPage();
    void LoseAll();
    size_t maxPages() const { return option_ == ar::TrackingOption::MultiTarget ? kMaxPages : 1; }
    void Follow();
    void Ask();
    void Adopt(bool wait);
    void Remember();
    void ApplyZoom(const cv::Mat& frame);
    void Report(ar::TrackingState& state, const Detection& found, const CameraIntrinsics& camera) const;
    void ShowFrame(ar::TrackingState& state, const cv::Mat& bgr);

    std::unique_ptr<FrameSource> source_;
    bool reportedCameraProblem_ = false, reportedCameraGone_ = false;
    std::vector<std::string> books_;        // the names of the books loaded
    std::vector<std::string> loadedFiles_;  // canonical paths of the files read
    size_t rebuilds_ = 0;
    Detector detector_;
    // Made after what they read, so gone before it.
    std::unique_ptr<FrameReader> reader_;
    PageSearch search_{detector_};
    PageSearch::Hook searchHook_;
    bool lockstep_ = false;
    ar::TrackingOption option_ = ar::TrackingOption::Normal;
    float zoom_ = 0;
    std::vector<Sighting> followed_;  // the first is the page reported first
    std::optional<Detection> current_;  // the first page, also where it was last seen (extended)
    int lostFrames_ = 0;
    FrameReader::Picture taken_;  // the picture in view
    int shownPage_ = FrameSource::kNotKnown;
    std::string shownName_;
    int64_t grayNumber_ = -1, askedFrame_ = -1;
    double lastDetectMs_ = 0, lastTrackMs_ = 0;
    CameraIntrinsics zoomed_;
    // Reused each frame.
    cv::Mat frame_, view_, gray_;
    FlowFrame flow_;
    PageSearch::Answer answer_;
    std::vector<int> skip_;
    std::shared_ptr<Texture> picture_;
};

}  // namespace lp::vision

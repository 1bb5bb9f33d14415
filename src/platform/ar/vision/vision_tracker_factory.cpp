/*
 * Builds vision trackers around either a virtual camera over page pictures or a camera source
 * named by text. Add collects pictures and names; a maker then moves them into the camera and the
 * camera into the tracker, which owns it from there. A trial open is closed again before the
 * hand-over, so the tracker starts with a closed source.
 */
#include "platform/ar/vision/vision_tracker_factory.h"

#include <opencv2/imgcodecs.hpp>

#include "platform/ar/camera/camera_source_text.h"
#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/vision_tracker.h"

namespace lp::vision {

// Both lists run in step: names[i] belongs to pages[i], so whatever adds to one must add to the
// other.
struct VirtualPageFiles::Pages {
    std::vector<VirtualPage> pages;
    std::vector<std::string> names;  // the file names, as the tracker data names its pages
};

// These members are defined here because unique_ptr needs the complete Pages to destroy it, and
// the header only declares that type.
VirtualPageFiles::VirtualPageFiles() : pages_(std::make_unique<Pages>()) {}
VirtualPageFiles::VirtualPageFiles(VirtualPageFiles&&) noexcept = default;
VirtualPageFiles& VirtualPageFiles::operator=(VirtualPageFiles&&) noexcept = default;
VirtualPageFiles::~VirtualPageFiles() = default;

bool VirtualPageFiles::Add(const std::filesystem::path& image, double widthM) {
    cv::Mat picture = cv::imread(image.string(), cv::IMREAD_COLOR);
    if (picture.empty()) return false;
    pages_->pages.push_back({std::move(picture), widthM});
    // The folder and extension are dropped: "books/page1.png" becomes "page1".
    pages_->names.push_back(image.stem().string());
    return true;
}

std::unique_ptr<ar::TrackerBackend> MakeVirtualCameraTracker(VirtualPageFiles pages, std::vector<PathKey> path,
                                                             const VirtualCameraOptions& options, std::string* problem) {
    auto camera = std::make_unique<VirtualCamera>(std::move(pages.pages_->pages), std::move(path), options);
    camera->NamePages(std::move(pages.pages_->names));
    // Opened once to find what is wrong now, not at the first frame.
    if (!camera->Open(problem)) return nullptr;
    camera->Close();
    return std::make_unique<VisionTracker>(std::move(camera));
}

std::unique_ptr<ar::TrackerBackend> MakeCameraSourceTracker(const std::string& text, std::string* problem, bool tryOpening) {
    std::unique_ptr<FrameSource> source = MakeCameraSource(text, problem);
    if (!source) return nullptr;
    if (tryOpening) {
        if (!source->Open(problem)) return nullptr;
        source->Close();
    }
    return std::make_unique<VisionTracker>(std::move(source));
}

}  // namespace lp::vision

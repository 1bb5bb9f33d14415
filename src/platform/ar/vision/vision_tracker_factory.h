#pragma once
// Vision trackers made from plain values — page image files and a path for the virtual camera,
// or the text naming a camera source — so a caller needs no OpenCV.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ar/camera/virtual_camera_options.h"
#include "platform/ar/camera/virtual_camera_path.h"
#include "platform/ar/tracker_backend.h"

namespace lp::vision {

// The pages a virtual camera looks at, read from image files one at a time.
class VirtualPageFiles {
public:
    VirtualPageFiles();
    VirtualPageFiles(VirtualPageFiles&&) noexcept;
    VirtualPageFiles& operator=(VirtualPageFiles&&) noexcept;
    ~VirtualPageFiles();

    // Reads a page `widthM` wide (its height follows from the picture); false when the file is
    // no picture (missing, or not PNG/JPEG).
    bool Add(const std::filesystem::path& image, double widthM);

private:
    friend std::unique_ptr<ar::TrackerBackend> MakeVirtualCameraTracker(VirtualPageFiles, std::vector<PathKey>,
                                                                        const VirtualCameraOptions&, std::string*);
    struct Pages;
    std::unique_ptr<Pages> pages_;
};

// A vision tracker whose camera moves along `path` over `pages`; nullptr, with the reason in
// `problem`, when that camera cannot open (a bad path, a key naming a page that is not there).
std::unique_ptr<ar::TrackerBackend> MakeVirtualCameraTracker(VirtualPageFiles pages, std::vector<PathKey> path,
                                                             const VirtualCameraOptions& options, std::string* problem);

// A vision tracker whose camera is the source `text` names ("video:…", "images:…", "webcam:…";
// see camera_source_text.h), not yet open; nullptr, with the reason in `problem`, when there is
// no such source, or, with `tryOpening`, when it is there but does not open.
std::unique_ptr<ar::TrackerBackend> MakeCameraSourceTracker(const std::string& text, std::string* problem,
                                                            bool tryOpening = false);

}  // namespace lp::vision

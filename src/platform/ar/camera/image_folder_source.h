#pragma once
// ImageFolderSource: the .png, .jpg and .jpeg files of a folder, in name order (plain byte
// order of the file names: "frame10" comes before "frame2"; number them with leading zeros).
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ar/camera/frame_source.h"

namespace lp::vision {

class ImageFolderSource : public FrameSource {
public:
    explicit ImageFolderSource(std::filesystem::path folder, double verticalFov = 60);

    // Fails for a missing folder or one without images; decodes the first readable image.
    bool Open(std::string* error) override;
    // The next readable image; one that cannot be decoded is skipped with a warning in the
    // runtime's log (when there is a runtime). False after the last.
    bool Read(cv::Mat& bgr) override;
    void Close() override;
    // The size of the picture last read (the first readable one's after Open).
    CameraIntrinsics intrinsics() const override { return CameraIntrinsics::FromFieldOfView(width_, height_, verticalFov_); }
    std::string description() const override { return "images " + folder_.string(); }
    // Shown as a 30 fps camera would show them.
    double framesPerSecond() const override { return 30; }

    const std::vector<std::filesystem::path>& files() const { return files_; }

private:
    bool Next(cv::Mat& bgr);

    std::filesystem::path folder_;
    double verticalFov_;
    std::vector<std::filesystem::path> files_;
    size_t next_ = 0;
    cv::Mat first_;
    bool haveFirst_ = false;
    int width_ = 0, height_ = 0;
};

}  // namespace lp::vision

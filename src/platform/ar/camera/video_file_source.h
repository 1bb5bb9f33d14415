#pragma once
// VideoFileSource: the frames of a video file, any format FFmpeg decodes.
#include <filesystem>
#include <opencv2/videoio.hpp>
#include <string>

#include "platform/ar/camera/frame_source.h"

namespace lp::vision {

class VideoFileSource : public FrameSource {
public:
    explicit VideoFileSource(std::filesystem::path file, double verticalFov = 60);

    // Fails for a missing file, a folder, or a file FFmpeg cannot decode a first frame from.
    bool Open(std::string* error) override;
    // False at the end of the file.
    bool Read(cv::Mat& bgr) override;
    void Close() override {
        capture_.release();
        haveFirst_ = false;
    }
    // The picture size is known once open.
    CameraIntrinsics intrinsics() const override { return CameraIntrinsics::FromFieldOfView(width_, height_, verticalFov_); }
    std::string description() const override { return "video " + file_.string(); }
    // The file's own rate; 30 when it does not say.
    double framesPerSecond() const override { return fps_ > 0 ? fps_ : 30; }

    // Frames per second as the file says (0 when it does not).
    double fps() const { return fps_; }

private:
    std::filesystem::path file_;
    double verticalFov_;
    cv::VideoCapture capture_;
    cv::Mat first_, raw_;
    bool haveFirst_ = false;
    int width_ = 0, height_ = 0;
    double fps_ = 0;
};

}  // namespace lp::vision

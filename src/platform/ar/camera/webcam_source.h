#pragma once
// WebcamSource: a V4L2 camera, by index ("0") or device path ("/dev/video2").
#include <opencv2/videoio.hpp>
#include <string>

#include "platform/ar/camera/frame_source.h"

namespace lp::vision {

class WebcamSource : public FrameSource {
public:
    // The size is asked for; the camera may choose another, which intrinsics() then reports.
    explicit WebcamSource(std::string device, int width = 640, int height = 480, double verticalFov = 60);

    bool Open(std::string* error) override;
    bool Read(cv::Mat& bgr) override;
    void Close() override { capture_.release(); }
    CameraIntrinsics intrinsics() const override;
    std::string description() const override { return "webcam " + devicePath_; }

    // "/dev/video0" for "0"; a path stays as it is.
    static std::string DevicePath(const std::string& device);

private:
    std::string devicePath_;
    int width_, height_;
    double verticalFov_;
    cv::VideoCapture capture_;
    cv::Mat raw_;
};

}  // namespace lp::vision

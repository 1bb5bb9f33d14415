/*
 * Reads webcam frames on the caller's own thread and delivers them with three channels. The size
 * starts as a request, becomes what the driver reports in Open, and is then replaced by the real
 * size of each frame in Read, so intrinsics() follows the latest picture.
 */
#include "platform/ar/camera/webcam_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <opencv2/imgproc.hpp>

namespace lp::vision {

WebcamSource::WebcamSource(std::string device, int width, int height, double verticalFov)
    : devicePath_(DevicePath(device)), width_(width), height_(height), verticalFov_(verticalFov) {}

std::string WebcamSource::DevicePath(const std::string& device) {
    // The empty check is needed because all_of is true for an empty range, which would turn ""
    // into "/dev/video". The lambda takes unsigned char since isdigit is undefined for negative
    // values.
    const bool index = !device.empty() && std::all_of(device.begin(), device.end(), [](unsigned char c) { return std::isdigit(c); });
    return index ? "/dev/video" + device : device;
}

bool WebcamSource::Open(std::string* error) {
    const auto fail = [&](const std::string& reason) {
        if (error) *error = "cannot open webcam " + devicePath_ + ": " + reason;
        return false;
    };
    // Checked first: OpenCV's own message for a missing device is a warning on stderr.
    std::error_code ec;
    if (!std::filesystem::exists(devicePath_, ec)) return fail("no such device");
    if (!capture_.open(devicePath_, cv::CAP_V4L2)) return fail("the device does not deliver video (busy, or not a camera)");
    // A size of zero or less leaves the camera's own choice in place.
    if (width_ > 0) capture_.set(cv::CAP_PROP_FRAME_WIDTH, width_);
    if (height_ > 0) capture_.set(cv::CAP_PROP_FRAME_HEIGHT, height_);
    // The driver may settle on another size than the one set, so the result is read back.
    width_ = static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_WIDTH));
    height_ = static_cast<int>(capture_.get(cv::CAP_PROP_FRAME_HEIGHT));
    return true;
}

bool WebcamSource::Read(cv::Mat& bgr) {
    if (!capture_.isOpened() || !capture_.read(raw_) || raw_.empty()) return false;
    // Each branch writes into bgr and leaves raw_ to be reused by the next read.
    if (raw_.channels() == 1) cv::cvtColor(raw_, bgr, cv::COLOR_GRAY2BGR);
    else if (raw_.channels() == 4) cv::cvtColor(raw_, bgr, cv::COLOR_BGRA2BGR);
    else raw_.copyTo(bgr);
    width_ = bgr.cols;
    height_ = bgr.rows;
    return true;
}

CameraIntrinsics WebcamSource::intrinsics() const { return CameraIntrinsics::FromFieldOfView(width_, height_, verticalFov_); }

}  // namespace lp::vision

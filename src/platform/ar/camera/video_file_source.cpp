#include "platform/ar/camera/video_file_source.h"

#include <opencv2/imgproc.hpp>

namespace lp::vision {

namespace {
void ToBgr(const cv::Mat& raw, cv::Mat& bgr) {
    if (raw.channels() == 1) cv::cvtColor(raw, bgr, cv::COLOR_GRAY2BGR);
    else if (raw.channels() == 4) cv::cvtColor(raw, bgr, cv::COLOR_BGRA2BGR);
    else raw.copyTo(bgr);
}
}  // namespace

VideoFileSource::VideoFileSource(std::filesystem::path file, double verticalFov)
    : file_(std::move(file)), verticalFov_(verticalFov) {}

bool VideoFileSource::Open(std::string* error) {
    const auto fail = [&](const std::string& reason) {
        capture_.release();
        if (error) *error = "cannot open video " + file_.string() + ": " + reason;
        return false;
    };
    capture_.release();
    haveFirst_ = false;
    std::error_code ec;
    // Checked first: OpenCV would try every backend and print their complaints.
    if (!std::filesystem::exists(file_, ec)) return fail("no such file");
    if (!std::filesystem::is_regular_file(file_, ec)) return fail("not a file");
    // FFmpeg only: the other backends read things that are not video files (image sequences).
    if (!capture_.open(file_.string(), cv::CAP_FFMPEG)) return fail("not a video file FFmpeg can read");
    // A file that opens may still hold no picture: decode the first one now.
    if (!capture_.read(raw_) || raw_.empty()) return fail("no frame could be decoded");
    ToBgr(raw_, first_);
    haveFirst_ = true;
    width_ = first_.cols;
    height_ = first_.rows;
    fps_ = capture_.get(cv::CAP_PROP_FPS);
    return true;
}

bool VideoFileSource::Read(cv::Mat& bgr) {
    if (haveFirst_) {
        haveFirst_ = false;
        first_.copyTo(bgr);
        return true;
    }
    if (!capture_.isOpened() || !capture_.read(raw_) || raw_.empty()) return false;
    ToBgr(raw_, bgr);
    return true;
}

}  // namespace lp::vision

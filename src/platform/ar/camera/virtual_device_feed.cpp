/*
 * Supplies synthetic camera frames from a single still. Start builds the still, either from an
 * image file or as drawn bars, turns it the way the device's sensor would see it and keeps it in
 * sensor_. Next hands out a copy with a moving square painted on it, so the square leaves no trail
 * on the still. Until a Start has succeeded, Next returns false.
 */
#include "platform/ar/camera/virtual_device_feed.h"

#include <algorithm>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lp::ar {

namespace {
// Turns counted in quarters, 0..3, nearest to the angle.
int QuarterTurns(int degrees) {
    // The % operator keeps the sign of a negative angle, so the sum lifts it into 0..359: -90
    // becomes 270, which is 3 quarters.
    const int normalised = ((degrees % 360) + 360) % 360;
    // Adding 45 rounds to the nearest quarter, and the last % 4 folds a full turn back to none:
    // 350 gives 395 / 90 = 4, then 0.
    return ((normalised + 45) / 90) % 4;
}
}  // namespace

// The fallback sizes are read from settings_, not from the parameter, which has been moved from by
// then; this relies on settings_ being declared before width_ and height_.
VirtualDeviceFeed::VirtualDeviceFeed(VirtualDeviceSettings settings, int requestedWidth, int requestedHeight)
    : settings_(std::move(settings)),
      width_(requestedWidth > 0 ? requestedWidth : settings_.width),
      height_(requestedHeight > 0 ? requestedHeight : settings_.height) {}

cv::Mat VirtualDeviceFeed::TestPattern(int width, int height) {
    static const cv::Scalar bars[] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                      {255, 0, 255},   {255, 0, 0},   {128, 128, 128}, {0, 0, 0}};
    cv::Mat pattern(height, width, CV_8UC3);
    // Both edges are computed from i, so rounding leaves no gap and the last bar ends exactly at
    // the width: for 100 columns the edges run 0, 12, 25, 37 and so on to 100.
    for (int i = 0; i < 8; ++i)
        pattern.colRange(i * width / 8, (i + 1) * width / 8).setTo(bars[i]);
    pattern(cv::Rect(0, 0, std::max(1, width / 6), std::max(1, height / 6))).setTo(cv::Scalar(0, 0, 255));
    return pattern;
}

bool VirtualDeviceFeed::Start(std::string* error) {
    if (width_ <= 0 || height_ <= 0) {
        if (error) *error = "the picture size must be positive";
        return false;
    }
    const int turns = QuarterTurns(settings_.rotationAngle);
    // The upright picture; a quarter turn swaps its sides.
    const cv::Size upright = turns % 2 ? cv::Size(height_, width_) : cv::Size(width_, height_);
    cv::Mat picture;
    if (settings_.picture.empty()) {
        picture = TestPattern(upright.width, upright.height);
    } else {
        // Checked first: OpenCV reports a missing file on stderr.
        std::error_code ec;
        const cv::Mat file = std::filesystem::is_regular_file(settings_.picture, ec)
                                 ? cv::imread(settings_.picture.string(), cv::IMREAD_COLOR)
                                 : cv::Mat();
        if (file.empty()) {
            if (error) *error = "cannot read the picture " + settings_.picture.string();
            return false;
        }
        // The file is stretched to exactly this size, its aspect not kept, so that the turn below
        // ends at width_ × height_.
        cv::resize(file, picture, upright, 0, 0, cv::INTER_AREA);
    }
    // The sensor's picture is the upright one turned the other way (anticlockwise).
    static const cv::RotateFlags anticlockwise[] = {cv::ROTATE_90_COUNTERCLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_CLOCKWISE};
    if (turns > 0) cv::rotate(picture, sensor_, anticlockwise[turns - 1]);
    else sensor_ = picture;
    // Flipping after the turn swaps the sensor's own top and bottom rows, whatever the rotation
    // was.
    if (settings_.verticallyMirrored) cv::flip(sensor_, sensor_, 0);
    frame_ = 0;
    return true;
}

bool VirtualDeviceFeed::Next(cv::Mat& bgr) {
    if (sensor_.empty()) return false;
    sensor_.copyTo(bgr);
    // The marker runs along the middle band, clear of the corners.
    const int size = std::max(2, std::min(width_, height_) / 12);
    // Start columns stay below width_ - size, which keeps the square inside the row. At 640 × 480
    // the size is 40 and the step 20, so x runs 0, 20, ... 580 and starts over after 30 frames.
    const int span = std::max(1, width_ - size);
    const int x = (frame_ * std::max(1, size / 2)) % span;
    bgr(cv::Rect(x, (height_ - size) / 2, size, size)).setTo(cv::Scalar(255, 0, 255));
    ++frame_;
    return true;
}

}  // namespace lp::ar

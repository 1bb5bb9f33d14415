/*
 * Reads a webcam on a background thread and hands over only the newest picture. Start opens the
 * device, reads one frame itself to learn the real size, then launches ReadLoop, which swaps each
 * new frame into latest_; Next swaps it out under the same mutex. A frame that is not collected
 * before the next one arrives is dropped.
 */
#include "platform/ar/camera/webcam_device_feed.h"

#include <chrono>
#include <filesystem>
#include <opencv2/imgproc.hpp>

namespace lp::ar {

WebcamDeviceFeed::WebcamDeviceFeed(std::string devicePath, int requestedWidth, int requestedHeight)
    : devicePath_(std::move(devicePath)), requestedWidth_(requestedWidth), requestedHeight_(requestedHeight) {}

bool WebcamDeviceFeed::Start(std::string* error) {
    // A restart has to join the earlier reader first, because assigning to a std::thread that is
    // still joinable terminates the program.
    Stop();
    const auto fail = [&](const std::string& reason) {
        capture_.release();
        if (error) *error = reason;
        return false;
    };
    std::error_code ec;
    if (!std::filesystem::exists(devicePath_, ec)) return fail("no such device");
    if (!capture_.open(devicePath_, cv::CAP_V4L2)) return fail("the device does not deliver video (busy, or not a camera)");
    if (requestedWidth_ > 0) capture_.set(cv::CAP_PROP_FRAME_WIDTH, requestedWidth_);
    if (requestedHeight_ > 0) capture_.set(cv::CAP_PROP_FRAME_HEIGHT, requestedHeight_);
    // The first picture says the size the camera chose.
    cv::Mat first;
    if (!capture_.read(first) || first.empty()) return fail("the camera delivered no picture");
    if (first.channels() != 3) cv::cvtColor(first, first, first.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
    width_ = first.cols;
    height_ = first.rows;
    {
        std::lock_guard lock(mutex_);
        latest_ = first;
        fresh_ = true;
    }
    // Set before the thread exists; ReadLoop would otherwise see false and return at once.
    running_ = true;
    reader_ = std::thread([this] { ReadLoop(); });
    return true;
}

void WebcamDeviceFeed::Stop() {
    running_ = false;
    // The reader may still be inside capture_.read, so the capture is released only after the
    // join. Without a reader this is skipped, which lets Start and the destructor call Stop at any
    // time.
    if (reader_.joinable()) reader_.join();
    capture_.release();
}

void WebcamDeviceFeed::ReadLoop() {
    cv::Mat frame;
    while (running_) {
        if (!capture_.read(frame) || frame.empty()) {
            // A camera that stopped delivering: ask again now and then rather than spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (frame.channels() != 3) cv::cvtColor(frame, frame, frame.channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
        // Taken only after the slow read and conversion, so Next waits for no more than a swap.
        std::lock_guard lock(mutex_);
        cv::swap(latest_, frame);
        fresh_ = true;
    }
}

bool WebcamDeviceFeed::Next(cv::Mat& bgr) {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    // The caller's previous buffer goes into latest_ and from there to the reader, so bgr should
    // not share its pixels with a Mat still in use.
    cv::swap(latest_, bgr);
    fresh_ = false;
    return true;
}

}  // namespace lp::ar

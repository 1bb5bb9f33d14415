#pragma once
// The feed of a webcam: a thread keeps reading the camera, so the frame loop never waits on it.
#include <atomic>
#include <mutex>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>

#include "platform/ar/camera/feed_producer.h"

namespace lp::ar {

class WebcamDeviceFeed : public FeedProducer {
public:
    WebcamDeviceFeed(std::string devicePath, int requestedWidth, int requestedHeight);
    ~WebcamDeviceFeed() override { Stop(); }
    WebcamDeviceFeed(const WebcamDeviceFeed&) = delete;
    WebcamDeviceFeed& operator=(const WebcamDeviceFeed&) = delete;

    bool Start(std::string* error) override;
    void Stop() override;
    bool Next(cv::Mat& bgr) override;
    int width() const override { return width_; }
    int height() const override { return height_; }

private:
    void ReadLoop();

    std::string devicePath_;
    int requestedWidth_, requestedHeight_;
    int width_ = 0, height_ = 0;
    cv::VideoCapture capture_;
    std::thread reader_;
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    cv::Mat latest_;  // guarded by mutex_
    bool fresh_ = false;  // guarded by mutex_
};

}  // namespace lp::ar

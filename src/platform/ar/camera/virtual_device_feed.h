#pragma once
// The feed of a virtual device: its picture (or test pattern) turned and mirrored as the device
// says, with a small marker that moves every frame so consecutive frames differ.
#include "platform/ar/camera/device_cameras.h"
#include "platform/ar/camera/feed_producer.h"

namespace lp::ar {

class VirtualDeviceFeed : public FeedProducer {
public:
    // A requested size above 0 replaces the device's.
    VirtualDeviceFeed(VirtualDeviceSettings settings, int requestedWidth, int requestedHeight);

    bool Start(std::string* error) override;
    void Stop() override {}
    bool Next(cv::Mat& bgr) override;
    int width() const override { return width_; }
    int height() const override { return height_; }

    // The upright test pattern: colour bars, a red block in the top-left corner.
    static cv::Mat TestPattern(int width, int height);

private:
    VirtualDeviceSettings settings_;
    int width_, height_;
    cv::Mat sensor_;
    int frame_ = 0;
};

}  // namespace lp::ar

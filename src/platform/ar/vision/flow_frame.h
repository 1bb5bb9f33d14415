#pragma once
// FlowFrame: a camera frame as the page followers read it — its grey picture and its pyramid for
// optical flow, made once a frame however many pages follow it. A follower keeps the pyramid of
// the frame it last saw, so a new frame's is made in one that no follower holds any more.
#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace lp::vision {

class FlowFrame {
public:
    using Pyramid = std::vector<cv::Mat>;
    static constexpr int kLevels = 3;   // above the picture itself
    static constexpr int kWindow = 21;  // pixels a side, the patch each point is followed by

    FlowFrame() = default;
    explicit FlowFrame(const cv::Mat& gray) { Set(gray); }

    // The frame's picture, 8-bit grey; it must stay as it is while this frame is followed.
    void Set(const cv::Mat& gray);
    const cv::Mat& gray() const { return gray_; }
    // Made on first use.
    const std::shared_ptr<const Pyramid>& pyramid();

private:
    cv::Mat gray_;
    std::shared_ptr<const Pyramid> current_;
    std::vector<std::shared_ptr<Pyramid>> made_;  // reused once only this frame holds them
};

}  // namespace lp::vision

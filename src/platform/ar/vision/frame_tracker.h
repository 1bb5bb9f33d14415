#pragma once
// FrameTracker: follows a found page from frame to frame, far cheaper than finding it again.
// Corners inside the page are followed by optical flow and a robust homography keeps the page
// in place; when too few points agree (the page left the view, a fast move, a hand) it gives
// up and the caller detects again. The followed points must also still look like the page, so
// a flat desk or a hand that moves like it is not taken for it.
#include <opencv2/core.hpp>

#include <optional>
#include <vector>

#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/flow_frame.h"
#include "platform/ar/vision/page_geometry.h"
#include "platform/ar/vision/target_record.h"

namespace lp::vision {

class FrameTracker {
public:
    // Pages followed together share their frames' pyramids: see FlowFrame.
    void Start(FlowFrame& frame, const Detection& found, const TargetRecord& target);
    // The page in this frame, or none when tracking has degraded (tracking() is false then).
    std::optional<Detection> Track(FlowFrame& frame);
    // One page alone, the frame given by its picture.
    void Start(const cv::Mat& gray, const Detection& found, const TargetRecord& target);
    std::optional<Detection> Track(const cv::Mat& gray);
    void Reset();
    bool tracking() const { return tracking_; }

private:
    void Seed(FlowFrame& frame);
    bool LooksLikeThePage(const cv::Mat& gray, const cv::Matx33d& pageToFrame);

    bool tracking_ = false;
    Detection current_;
    cv::Size pageSize_;
    std::shared_ptr<const FlowFrame::Pyramid> previous_;
    FlowFrame own_;  // for a page alone
    std::vector<cv::Point2f> seenOnPage_, seenInFrame_, framePoints_, pagePoints_, nextPoints_, keptFrame_, keptPage_;
    std::vector<uchar> status_, inlierMask_;
    std::vector<float> errors_;
    cv::Mat mask_, reference_, blurred_;
    PageView view_;
    std::vector<cv::Point> outline_;
    float referenceScale_ = 1;
    int framesSinceSeed_ = 0;
};

}  // namespace lp::vision

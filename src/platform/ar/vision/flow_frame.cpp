#include "platform/ar/vision/flow_frame.h"

#include <opencv2/video/tracking.hpp>

namespace lp::vision {

void FlowFrame::Set(const cv::Mat& gray) {
    gray_ = gray;
    current_.reset();
}

const std::shared_ptr<const FlowFrame::Pyramid>& FlowFrame::pyramid() {
    if (current_ || gray_.empty()) return current_;
    std::shared_ptr<Pyramid> free;
    for (const std::shared_ptr<Pyramid>& made : made_)
        if (made.use_count() == 1) {
            free = made;
            break;
        }
    if (!free) free = made_.emplace_back(std::make_shared<Pyramid>());
    // With the derivatives, which the flow would otherwise work out again for each page. The
    // picture is copied in: the caller reuses its buffer for the next frame.
    cv::buildOpticalFlowPyramid(gray_, *free, cv::Size(kWindow, kWindow), kLevels, true, cv::BORDER_REFLECT_101,
                                cv::BORDER_CONSTANT, false);
    current_ = std::move(free);
    return current_;
}

}  // namespace lp::vision

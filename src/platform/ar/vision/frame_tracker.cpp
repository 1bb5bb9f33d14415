#include "platform/ar/vision/frame_tracker.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace lp::vision {

namespace {
constexpr int kSeedPoints = 160;
constexpr int kMinPoints = 24;      // fewer followed points than this: give up
constexpr double kMinKept = 0.6;    // of the points followed, those the homography must keep
constexpr int kReseedEvery = 15;    // frames; fresh points as the view changes
constexpr double kRansacPixels = 3;

std::array<cv::Point2f, 4> CornersOf(const cv::Matx33d& h, cv::Size page) {
    const std::vector<cv::Point2f> outline{{0, 0}, {float(page.width), 0}, {float(page.width), float(page.height)}, {0, float(page.height)}};
    std::vector<cv::Point2f> out;
    cv::perspectiveTransform(outline, out, h);
    return {out[0], out[1], out[2], out[3]};
}
}  // namespace

void FrameTracker::Start(const cv::Mat& gray, const Detection& found, const TargetRecord& target) {
    current_ = found;
    pageSize_ = {target.imageWidth, target.imageHeight};
    tracking_ = true;
    Seed(gray);
}

void FrameTracker::Reset() {
    tracking_ = false;
    framePoints_.clear();
    pagePoints_.clear();
}

// Good corners inside the page's outline, with where they lie on the page.
void FrameTracker::Seed(const cv::Mat& gray) {
    mask_.create(gray.size(), CV_8U);
    mask_.setTo(0);
    std::array<cv::Point, 4> quad;
    for (int i = 0; i < 4; ++i) quad[size_t(i)] = current_.corners[size_t(i)];
    cv::fillConvexPoly(mask_, quad.data(), 4, cv::Scalar(255));
    cv::goodFeaturesToTrack(gray, framePoints_, kSeedPoints, 0.01, 8, mask_);
    pagePoints_.resize(framePoints_.size());
    if (!framePoints_.empty()) cv::perspectiveTransform(framePoints_, pagePoints_, current_.homography.inv());
    gray.copyTo(previous_);
    framesSinceSeed_ = 0;
    if (static_cast<int>(framePoints_.size()) < kMinPoints) tracking_ = false;
}

std::optional<Detection> FrameTracker::Track(const cv::Mat& gray) {
    if (!tracking_) return std::nullopt;
    cv::calcOpticalFlowPyrLK(previous_, gray, framePoints_, nextPoints_, status_, errors_, cv::Size(21, 21), 3);
    keptFrame_.clear();
    keptPage_.clear();
    for (size_t i = 0; i < nextPoints_.size(); ++i)
        if (status_[i]) {
            keptFrame_.push_back(nextPoints_[i]);
            keptPage_.push_back(pagePoints_[i]);
        }
    if (static_cast<int>(keptFrame_.size()) < kMinPoints) {
        Reset();
        return std::nullopt;
    }
    const cv::Mat h = cv::findHomography(keptPage_, keptFrame_, cv::RANSAC, kRansacPixels, inlierMask_);
    const int inliers = h.empty() ? 0 : cv::countNonZero(inlierMask_);
    if (inliers < kMinPoints || inliers < kMinKept * static_cast<double>(keptFrame_.size())) {
        Reset();
        return std::nullopt;
    }
    current_.homography = cv::Matx33d(h);
    current_.corners = CornersOf(current_.homography, pageSize_);
    current_.inliers = inliers;
    // Only the points that still agree are followed on.
    framePoints_.clear();
    pagePoints_.clear();
    for (size_t i = 0; i < keptFrame_.size(); ++i)
        if (inlierMask_[i]) {
            framePoints_.push_back(keptFrame_[i]);
            pagePoints_.push_back(keptPage_[i]);
        }
    gray.copyTo(previous_);
    if (++framesSinceSeed_ >= kReseedEvery || static_cast<int>(framePoints_.size()) < kSeedPoints / 2) Seed(gray);
    return current_;
}

}  // namespace lp::vision

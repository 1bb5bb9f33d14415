#include "platform/ar/vision/frame_tracker.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>

#include "platform/ar/vision/page_geometry.h"

namespace lp::vision {

namespace {
constexpr int kSeedPoints = 160;
constexpr int kMinPoints = 24;      // fewer followed points than this: give up
constexpr double kMinKept = 0.6;    // of the points followed, those the homography must keep
constexpr int kReseedEvery = 15;    // frames; fresh points as the view changes
constexpr double kRansacPixels = 3;
// Mean grey difference of a followed point's patch: more and the point is not what it was (the
// page was cut away, a hand came over it).
constexpr float kMaxPatchError = 18;

// Minimum correlation of the followed points' grey values with the page's own: a flat desk or a
// hand can carry points along consistently, but it does not look like the page.
constexpr double kMinLikeness = 0.5;

float Sample(const cv::Mat& image, cv::Point2f p) {
    const int x = std::clamp(static_cast<int>(p.x), 0, image.cols - 2), y = std::clamp(static_cast<int>(p.y), 0, image.rows - 2);
    const float fx = std::clamp(p.x - static_cast<float>(x), 0.f, 1.f), fy = std::clamp(p.y - static_cast<float>(y), 0.f, 1.f);
    const uchar* r0 = image.ptr<uchar>(y);
    const uchar* r1 = image.ptr<uchar>(y + 1);
    return (1 - fy) * ((1 - fx) * r0[x] + fx * r0[x + 1]) + fy * ((1 - fx) * r1[x] + fx * r1[x + 1]);
}

}  // namespace

void FrameTracker::Start(const cv::Mat& gray, const Detection& found, const TargetRecord& target) {
    current_ = found;
    if (!target.reference.empty() && target.reference.rows > 1 && target.reference.cols > 1)
        cv::GaussianBlur(target.reference, reference_, cv::Size(0, 0), 2.0 * std::max(1.f, target.referenceScale));
    else
        reference_.release();
    referenceScale_ = target.referenceScale;
    pageSize_ = {target.imageWidth, target.imageHeight};
    tracking_ = true;
    Seed(gray);
}

// The picture where the homography puts the page against the page itself, on a grid of page
// points (a gain and an offset apart, so light may change).
bool FrameTracker::LooksLikeThePage(const cv::Mat& gray, const cv::Matx33d& pageToFrame) {
    if (reference_.empty()) return true;
    constexpr int kGrid = 12;
    gridPage_.clear();
    for (int gy = 0; gy < kGrid; ++gy)
        for (int gx = 0; gx < kGrid; ++gx)
            gridPage_.emplace_back((gx + 0.5f) * static_cast<float>(pageSize_.width) / kGrid,
                                   (gy + 0.5f) * static_cast<float>(pageSize_.height) / kGrid);
    cv::GaussianBlur(gray, blurred_, cv::Size(0, 0), 2.0);
    const cv::Rect2f frame(1, 1, static_cast<float>(gray.cols - 3), static_cast<float>(gray.rows - 3));
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (const cv::Point2f& onPage : gridPage_) {
        cv::Point2f at;
        if (!SeenAt(pageToFrame, onPage, frame, at)) continue;
        const double a = Sample(blurred_, at), b = Sample(reference_, onPage * referenceScale_);
        sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
        ++n;
    }
    if (n < kGrid) return false;
    const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 && cov / std::sqrt(va * vb) >= kMinLikeness;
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
    ViewPage(current_.homography, pageSize_.width, pageSize_.height, gray.size(), view_);
    outline_.clear();
    for (const cv::Point2f& p : view_.visible) outline_.push_back(Apply(current_.homography, p));
    if (!outline_.empty()) cv::fillConvexPoly(mask_, outline_.data(), int(outline_.size()), cv::Scalar(255));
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
    const cv::Rect2f frame(0, 0, static_cast<float>(gray.cols), static_cast<float>(gray.rows));
    for (size_t i = 0; i < nextPoints_.size(); ++i)
        if (status_[i] && errors_[i] < kMaxPatchError && frame.contains(nextPoints_[i])) {
            keptFrame_.push_back(nextPoints_[i]);
            keptPage_.push_back(pagePoints_[i]);
        }
    if (static_cast<int>(keptFrame_.size()) < kMinPoints) {
        Reset();
        return std::nullopt;
    }
    const cv::Mat found = cv::findHomography(keptPage_, keptFrame_, cv::RANSAC, kRansacPixels, inlierMask_);
    const int inliers = found.empty() ? 0 : cv::countNonZero(inlierMask_);
    if (inliers < kMinPoints || inliers < kMinKept * static_cast<double>(keptFrame_.size())) {
        Reset();
        return std::nullopt;
    }
    cv::Matx33d h(found);
    FaceCamera(h, keptPage_[size_t(std::find(inlierMask_.begin(), inlierMask_.end(), 1) - inlierMask_.begin())]);
    if (!LooksLikeThePage(gray, h)) {
        Reset();
        return std::nullopt;
    }
    ViewPage(h, pageSize_.width, pageSize_.height, gray.size(), view_);
    current_.homography = h;
    current_.corners = view_.corners;
    current_.wholePage = view_.wholePage;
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

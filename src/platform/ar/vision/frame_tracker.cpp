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

// The pixels from the points' own to `margin` past them, inside the frame.
template <class Point>
cv::Rect PixelsAround(const std::vector<Point>& points, int margin, cv::Size frame) {
    int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
    for (const Point& p : points) {
        const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    return cv::Rect(cv::Point(x0 - margin, y0 - margin), cv::Point(x1 + margin + 1, y1 + margin + 1)) & cv::Rect(cv::Point(), frame);
}

}  // namespace

void FrameTracker::Start(const cv::Mat& gray, const Detection& found, const TargetRecord& target) {
    own_.Set(gray);
    Start(own_, found, target);
}

std::optional<Detection> FrameTracker::Track(const cv::Mat& gray) {
    own_.Set(gray);
    return Track(own_);
}

void FrameTracker::Start(FlowFrame& frame, const Detection& found, const TargetRecord& target) {
    current_ = found;
    const cv::Mat reference = target.reference.Decode();
    if (reference.rows > 1 && reference.cols > 1)
        cv::GaussianBlur(reference, reference_, cv::Size(0, 0), 2.0 * std::max(1.f, target.referenceScale));
    else
        reference_.release();
    referenceScale_ = target.referenceScale;
    pageSize_ = {target.imageWidth, target.imageHeight};
    tracking_ = true;
    Seed(frame);
}

// The picture where the homography puts the page against the page itself, on a grid of page
// points (a gain and an offset apart, so light may change).
bool FrameTracker::LooksLikeThePage(const cv::Mat& gray, const cv::Matx33d& pageToFrame) {
    if (reference_.empty()) return true;
    constexpr int kGrid = 12;
    const cv::Rect2f frame(1, 1, static_cast<float>(gray.cols - 3), static_cast<float>(gray.rows - 3));
    seenOnPage_.clear();
    seenInFrame_.clear();
    for (int gy = 0; gy < kGrid; ++gy)
        for (int gx = 0; gx < kGrid; ++gx) {
            const cv::Point2f onPage((gx + 0.5f) * static_cast<float>(pageSize_.width) / kGrid,
                                     (gy + 0.5f) * static_cast<float>(pageSize_.height) / kGrid);
            cv::Point2f at;
            if (!SeenAt(pageToFrame, onPage, frame, at)) continue;
            seenOnPage_.push_back(onPage);
            seenInFrame_.push_back(at);
        }
    if (seenInFrame_.size() < kGrid) return false;
    // Only the pixels sampled are blurred (each with its neighbours): the values are those of the
    // whole frame blurred, as the blur reads the frame around them.
    const cv::Rect sampled = PixelsAround(seenInFrame_, 1, gray.size());
    blurred_.create(gray.size(), CV_8U);  // a frame's worth, so its part is no new buffer each frame
    cv::Mat part = blurred_(sampled);
    cv::GaussianBlur(gray(sampled), part, cv::Size(0, 0), 2.0);
    const cv::Point2f origin(static_cast<float>(sampled.x), static_cast<float>(sampled.y));
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    const double n = static_cast<double>(seenInFrame_.size());
    for (size_t i = 0; i < seenInFrame_.size(); ++i) {
        const double a = Sample(part, seenInFrame_[i] - origin), b = Sample(reference_, seenOnPage_[i] * referenceScale_);
        sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
    }
    const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 && cov / std::sqrt(va * vb) >= kMinLikeness;
}

void FrameTracker::Reset() {
    tracking_ = false;
    framePoints_.clear();
    pagePoints_.clear();
    previous_.reset();
}

// Good corners inside the page's outline, with where they lie on the page.
void FrameTracker::Seed(FlowFrame& frame) {
    const cv::Mat& gray = frame.gray();
    mask_.create(gray.size(), CV_8U);
    mask_.setTo(0);
    ViewPage(current_.homography, pageSize_.width, pageSize_.height, gray.size(), view_);
    outline_.clear();
    for (const cv::Point2f& p : view_.visible) outline_.push_back(Apply(current_.homography, p));
    framePoints_.clear();
    if (!outline_.empty()) {
        cv::fillConvexPoly(mask_, outline_.data(), int(outline_.size()), cv::Scalar(255));
        // Looked for in the page's box alone: the corners are those of the whole frame (the
        // measure of a corner reads the frame around it), found in a fraction of the time.
        const cv::Rect box = PixelsAround(outline_, 2, gray.size());
        if (!box.empty()) cv::goodFeaturesToTrack(gray(box), framePoints_, kSeedPoints, 0.01, 8, mask_(box));
        for (cv::Point2f& p : framePoints_) p += cv::Point2f(static_cast<float>(box.x), static_cast<float>(box.y));
    }
    pagePoints_.resize(framePoints_.size());
    if (!framePoints_.empty()) cv::perspectiveTransform(framePoints_, pagePoints_, current_.homography.inv());
    previous_ = frame.pyramid();
    framesSinceSeed_ = 0;
    if (static_cast<int>(framePoints_.size()) < kMinPoints) tracking_ = false;
}

std::optional<Detection> FrameTracker::Track(FlowFrame& frame) {
    if (!tracking_) return std::nullopt;
    const cv::Mat& gray = frame.gray();
    const std::shared_ptr<const FlowFrame::Pyramid>& next = frame.pyramid();
    cv::calcOpticalFlowPyrLK(*previous_, *next, framePoints_, nextPoints_, status_, errors_,
                             cv::Size(FlowFrame::kWindow, FlowFrame::kWindow), FlowFrame::kLevels);
    keptFrame_.clear();
    keptPage_.clear();
    const cv::Rect2f bounds(0, 0, static_cast<float>(gray.cols), static_cast<float>(gray.rows));
    for (size_t i = 0; i < nextPoints_.size(); ++i)
        if (status_[i] && errors_[i] < kMaxPatchError && bounds.contains(nextPoints_[i])) {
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
    previous_ = next;
    if (++framesSinceSeed_ >= kReseedEvery || static_cast<int>(framePoints_.size()) < kSeedPoints / 2) Seed(frame);
    return current_;
}

}  // namespace lp::vision

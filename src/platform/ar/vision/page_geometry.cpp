#include "platform/ar/vision/page_geometry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lp::vision {
namespace {

double Cross(cv::Point2f a, cv::Point2f b, cv::Point2f c) {
    return double(b.x - a.x) * (c.y - b.y) - double(b.y - a.y) * (c.x - b.x);
}

double Depth(const cv::Matx33d& h, double x, double y) { return h(2, 0) * x + h(2, 1) * y + h(2, 2); }

}  // namespace

bool ProjectPage(const cv::Matx33d& h, int width, int height, Quad& corners, double* depthRatio) {
    const double xs[4] = {0, double(width), double(width), 0}, ys[4] = {0, 0, double(height), double(height)};
    // A homography from a real view keeps every page point in front of the camera: one sign.
    const double sign = Depth(h, 0.5 * width, 0.5 * height) < 0 ? -1 : 1;
    double lo = 1e300, hi = 0;
    for (int i = 0; i < 4; ++i) {
        const double w = sign * Depth(h, xs[i], ys[i]);
        if (!(w > 1e-12)) return false;
        lo = std::min(lo, w);
        hi = std::max(hi, w);
        corners[size_t(i)] = Apply(h, cv::Point2f(float(xs[i]), float(ys[i])));
        if (!std::isfinite(corners[size_t(i)].x) || !std::isfinite(corners[size_t(i)].y)) return false;
    }
    if (depthRatio) *depthRatio = hi / lo;
    return true;
}

double QuadArea(const Quad& c) {
    double twice = 0;
    for (size_t i = 0; i < 4; ++i) twice += double(c[i].x) * c[(i + 1) % 4].y - double(c[(i + 1) % 4].x) * c[i].y;
    return 0.5 * twice;
}

double VisibleArea(const Quad& corners, cv::Size frame) {
    const float w = float(frame.width), h = float(frame.height);
    const std::vector<cv::Point2f> rect = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    std::vector<cv::Point2f> quad(corners.begin(), corners.end()), clipped;
    if (QuadArea(corners) <= 0) return 0;
    return std::max(0.f, cv::intersectConvexConvex(quad, rect, clipped, true));
}

bool PlausibleQuad(const Quad& c, cv::Size frame, const QuadLimits& limits) {
    // Corners run clockwise on screen (y down): every turn has the same, positive, sense.
    for (size_t i = 0; i < 4; ++i)
        if (Cross(c[i], c[(i + 1) % 4], c[(i + 2) % 4]) <= 0) return false;
    return VisibleArea(c, frame) >= limits.minArea;
}

double VisibleDepthRatio(const cv::Matx33d& h, const Quad& corners, cv::Size frame) {
    const float fw = float(frame.width), fh = float(frame.height);
    const std::vector<cv::Point2f> rect = {{0, 0}, {fw, 0}, {fw, fh}, {0, fh}};
    std::vector<cv::Point2f> quad(corners.begin(), corners.end()), clipped;
    if (QuadArea(corners) <= 0 || cv::intersectConvexConvex(quad, rect, clipped, true) <= 0) return 0;
    const cv::Matx33d back = h.inv();
    double lo = 1e300, hi = 0;
    for (const cv::Point2f& p : clipped) {
        const cv::Point2f onPage = Apply(back, p);
        const double w = std::abs(Depth(h, onPage.x, onPage.y));
        lo = std::min(lo, w);
        hi = std::max(hi, w);
    }
    return lo > 0 ? hi / lo : 0;
}

bool PlausiblePage(const cv::Matx33d& h, int width, int height, cv::Size frame, Quad& corners, const QuadLimits& limits) {
    double depthRatio = 0;
    if (!ProjectPage(h, width, height, corners, &depthRatio) || depthRatio > limits.maxDepthRatio) return false;
    if (!PlausibleQuad(corners, frame, limits)) return false;
    const double visible = VisibleDepthRatio(h, corners, frame);
    return visible > 0 && visible <= limits.maxVisibleDepthRatio;
}

}  // namespace lp::vision

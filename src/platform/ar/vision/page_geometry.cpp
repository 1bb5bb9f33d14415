#include "platform/ar/vision/page_geometry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstdlib>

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
    const double area = QuadArea(c);
    if (area < limits.minArea || area > limits.maxAreaInFrames * frame.area()) return false;

    double side[4];
    for (size_t i = 0; i < 4; ++i) side[i] = cv::norm(c[(i + 1) % 4] - c[i]);
    const double minCos = std::cos(limits.minAngleDegrees * CV_PI / 180);
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f a = c[(i + 3) % 4] - c[i], b = c[(i + 1) % 4] - c[i];
        const double cosine = (double(a.x) * b.x + double(a.y) * b.y) / (side[(i + 3) % 4] * side[i] + 1e-12);
        if (cosine > minCos) return false;
    }
    for (size_t i = 0; i < 2; ++i) {
        const double lo = std::min(side[i], side[i + 2]), hi = std::max(side[i], side[i + 2]);
        if (hi > limits.maxSideRatio * lo) return false;
    }
    return true;
}

bool PlausiblePage(const cv::Matx33d& h, int width, int height, cv::Size frame, Quad& corners, const QuadLimits& limits) {
    double depthRatio = 0;
    bool a = ProjectPage(h, width, height, corners, &depthRatio);
    bool b = a && depthRatio <= limits.maxDepthRatio;
    bool c = b && PlausibleQuad(corners, frame, limits);
    if (getenv("LPDBG") && !c) fprintf(stderr, "    implausible: project %d depth %.2f quad %d  %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", a, depthRatio, c, corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x, corners[2].y, corners[3].x, corners[3].y);
    return c;
}

}  // namespace lp::vision

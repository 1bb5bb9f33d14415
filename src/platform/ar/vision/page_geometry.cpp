#include "platform/ar/vision/page_geometry.h"

#include <algorithm>
#include <cmath>

namespace lp::vision {
namespace {

// Keeps the part of the convex polygon `in` where a·x + b·y + c ≥ 0.
void ClipBy(double a, double b, double c, const std::vector<cv::Point2d>& in, std::vector<cv::Point2d>& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const cv::Point2d p = in[i], q = in[(i + 1) % in.size()];
        const double fp = a * p.x + b * p.y + c, fq = a * q.x + b * q.y + c;
        if (fp >= 0) out.push_back(p);
        if ((fp >= 0) != (fq >= 0)) out.push_back(p + (q - p) * (fp / (fp - fq)));
    }
}

}  // namespace

void FaceCamera(cv::Matx33d& h, cv::Point2f seen) {
    if (Depth(h, seen) < 0) h = -h;
}

void ViewPage(const cv::Matx33d& h, int width, int height, cv::Size frame, PageView& view) {
    const double w = width, hh = height, fw = frame.width, fh = frame.height;
    view.wholePage = true;
    const cv::Point2f pageCorners[4] = {{0, 0}, {float(w), 0}, {float(w), float(hh)}, {0, float(hh)}};
    double far = 0;
    for (size_t i = 0; i < 4; ++i) {
        const double depth = Depth(h, pageCorners[i]);
        view.wholePage = view.wholePage && depth > 0;
        far = std::max(far, depth);
        view.corners[i] = Apply(h, pageCorners[i]);
        if (!std::isfinite(view.corners[i].x) || !std::isfinite(view.corners[i].y)) view.corners[i] = {0, 0};
    }

    // In page pixels, each limit is a straight line: in front (depth above a sliver of the
    // farthest corner's) and each side of the frame, x·depth ≥ 0, x ≤ width·depth and so on.
    std::vector<cv::Point2d> polygon{{0, 0}, {w, 0}, {w, hh}, {0, hh}}, clipped;
    const auto clip = [&](double a, double b, double c) {
        ClipBy(a, b, c, polygon, clipped);
        polygon.swap(clipped);
    };
    clip(h(2, 0), h(2, 1), h(2, 2) - 1e-6 * far);
    clip(h(0, 0), h(0, 1), h(0, 2));
    clip(fw * h(2, 0) - h(0, 0), fw * h(2, 1) - h(0, 1), fw * h(2, 2) - h(0, 2));
    clip(h(1, 0), h(1, 1), h(1, 2));
    clip(fh * h(2, 0) - h(1, 0), fh * h(2, 1) - h(1, 1), fh * h(2, 2) - h(1, 2));

    view.visible.clear();
    std::vector<cv::Point2f> inFrame;
    double lo = 1e300, hi = 0;
    for (const cv::Point2d& p : polygon) {
        const cv::Point2f q(float(p.x), float(p.y));
        view.visible.push_back(q);
        inFrame.push_back(Apply(h, q));
        const double depth = Depth(h, q);
        lo = std::min(lo, depth);
        hi = std::max(hi, depth);
    }
    view.visibleArea = polygon.size() >= 3 ? PolygonArea(inFrame) : 0;
    view.visibleDepthRatio = polygon.size() >= 3 && lo > 0 ? hi / lo : 0;
}

bool PlausiblePage(const cv::Matx33d& h, int width, int height, cv::Size frame, PageView& view, const QuadLimits& limits) {
    ViewPage(h, width, height, frame, view);
    // The page's corners run clockwise on screen (y down), so its part in view does too: a
    // negative area is a mirrored page.
    return view.visibleArea >= limits.minArea && view.visibleDepthRatio > 0 &&
           view.visibleDepthRatio <= limits.maxVisibleDepthRatio;
}

bool ProjectPage(const cv::Matx33d& h, int width, int height, Quad& corners) {
    const cv::Point2f pageCorners[4] = {{0, 0}, {float(width), 0}, {float(width), float(height)}, {0, float(height)}};
    // A homography from a real view keeps every page point in front of the camera: one sign.
    const double sign = Depth(h, cv::Point2f(0.5f * float(width), 0.5f * float(height))) < 0 ? -1 : 1;
    for (size_t i = 0; i < 4; ++i) {
        if (!(sign * Depth(h, pageCorners[i]) > 1e-12)) return false;
        corners[i] = Apply(h, pageCorners[i]);
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y)) return false;
    }
    return true;
}

double QuadArea(const Quad& c) { return PolygonArea(std::vector<cv::Point2f>(c.begin(), c.end())); }

double PolygonArea(const std::vector<cv::Point2f>& p) {
    double twice = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const cv::Point2f a = p[i], b = p[(i + 1) % p.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return 0.5 * twice;
}

}  // namespace lp::vision

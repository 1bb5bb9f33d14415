#pragma once
// Where a page lands in a frame under a homography, and whether that outline could be a real
// printed page seen by a camera: the sanity checks that throw out matches that only happen to
// agree with some warp.
#include <opencv2/core.hpp>

#include <array>

namespace lp::vision {

using Quad = std::array<cv::Point2f, 4>;  // top-left, top-right, bottom-right, bottom-left

// A camera close over a steep page sees only part of it, and the rest may run far out of the
// frame, so the limits that matter are on the part in view.
struct QuadLimits {
    double minArea = 900;           // frame pixels² of the page in view: less than ~30×30 px is noise
    double maxVisibleDepthRatio = 8;  // the farthest point of the page in view against its nearest
    double maxDepthRatio = 300;     // the same over the whole page: the page stays short of the horizon
};

// The page's corners (a `width` × `height` page image) in the frame; false when the homography
// sends part of the page behind the camera. `depthRatio` (optional): the page's farthest corner
// against its nearest.
bool ProjectPage(const cv::Matx33d& pageToFrame, int width, int height, Quad& corners, double* depthRatio = nullptr);

// Convex, not mirrored, and enough of it in the frame.
bool PlausibleQuad(const Quad& corners, cv::Size frame, const QuadLimits& limits = {});

// ProjectPage and PlausibleQuad, and foreshortening a camera gives.
bool PlausiblePage(const cv::Matx33d& pageToFrame, int width, int height, cv::Size frame, Quad& corners,
                   const QuadLimits& limits = {});

double QuadArea(const Quad& corners);
// The farthest point of the page seen in the frame against its nearest; 0 when none is seen.
double VisibleDepthRatio(const cv::Matx33d& pageToFrame, const Quad& corners, cv::Size frame);
// The area of the part of the quad inside the frame rectangle.
double VisibleArea(const Quad& corners, cv::Size frame);

inline cv::Point2f Apply(const cv::Matx33d& h, cv::Point2f p) {
    const double x = h(0, 0) * p.x + h(0, 1) * p.y + h(0, 2);
    const double y = h(1, 0) * p.x + h(1, 1) * p.y + h(1, 2);
    const double w = h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2);
    return {static_cast<float>(x / w), static_cast<float>(y / w)};
}

}  // namespace lp::vision

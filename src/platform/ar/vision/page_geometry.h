#pragma once
// Where a page lands in a frame under a homography, and whether that outline could be a real
// printed page seen by a camera: the sanity checks that throw out matches that only happen to
// agree with some warp.
#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace lp::vision {

using Quad = std::array<cv::Point2f, 4>;  // top-left, top-right, bottom-right, bottom-left

// A camera close over a steep page sees only part of it, and the rest may run far out of the
// frame or even behind the camera, so the limits are on the part in view.
struct QuadLimits {
    double minArea = 900;               // frame pixels² of the page in view: under ~30×30 px is noise
    double maxVisibleDepthRatio = 8;    // the farthest point of the page in view against its nearest
};

// What a camera sees of a page under a page-image-to-frame homography.
struct PageView {
    // Where the homography sends the page image's corners. A corner behind the camera (a
    // camera close above a page's edge) has no place in the picture: see `wholePage`.
    Quad corners{};
    bool wholePage = false;             // every corner in front of the camera
    std::vector<cv::Point2f> visible;   // the part in front and in the frame, in page pixels
    double visibleArea = 0;             // of that part, frame pixels²
    double visibleDepthRatio = 0;       // its farthest point against its nearest
};

// A homography's overall sign is arbitrary. This one gives positive depth at `seen`, a page
// point the camera sees (a matched keypoint), so that depth > 0 means "in front" after it.
void FaceCamera(cv::Matx33d& pageToFrame, cv::Point2f seen);

// The view of a `width` × `height` page image; `pageToFrame` must face the camera.
void ViewPage(const cv::Matx33d& pageToFrame, int width, int height, cv::Size frame, PageView& view);

// ViewPage, and whether that could be a printed page seen by a camera: not mirrored, enough
// of it in view, foreshortened no more than a camera does.
bool PlausiblePage(const cv::Matx33d& pageToFrame, int width, int height, cv::Size frame, PageView& view,
                   const QuadLimits& limits = {});

// The page's corners (a `width` × `height` page image) in the frame; false when the homography
// sends part of the page behind the camera.
bool ProjectPage(const cv::Matx33d& pageToFrame, int width, int height, Quad& corners);

double QuadArea(const Quad& corners);
double PolygonArea(const std::vector<cv::Point2f>& polygon);

inline double Depth(const cv::Matx33d& h, cv::Point2f p) { return h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2); }

inline cv::Point2f Apply(const cv::Matx33d& h, cv::Point2f p) {
    const double x = h(0, 0) * p.x + h(0, 1) * p.y + h(0, 2);
    const double y = h(1, 0) * p.x + h(1, 1) * p.y + h(1, 2);
    const double w = h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2);
    return {static_cast<float>(x / w), static_cast<float>(y / w)};
}

// Where page point `p` lands, when it is in front of the camera (for a homography that faces
// it) and inside `bounds`.
inline bool SeenAt(const cv::Matx33d& h, cv::Point2f p, const cv::Rect2f& bounds, cv::Point2f& at) {
    if (!(Depth(h, p) > 0)) return false;
    at = Apply(h, p);
    return at.x >= bounds.x && at.y >= bounds.y && at.x <= bounds.x + bounds.width && at.y <= bounds.y + bounds.height;
}

}  // namespace lp::vision

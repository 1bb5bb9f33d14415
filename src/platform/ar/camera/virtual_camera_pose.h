#pragma once
// Where the virtual camera stands for a path key, and how a plane seen by it projects into the
// picture. A plane here is the page's: its points are (x, 0, z) in page space, x to the right,
// z to the top, facing +y; the pose is the plane in camera space (engine axes: x right, y up,
// z into the scene), kept in double for rendering.
#include <opencv2/core.hpp>
#include <vector>

#include "platform/ar/camera/camera_intrinsics.h"
#include "platform/ar/camera/virtual_camera_path.h"
#include "platform/engine/math/matrix4x4.h"

namespace lp::vision {

struct PlanePose {
    cv::Matx33d rotation = cv::Matx33d::eye();  // page axes in camera space, as columns
    cv::Vec3d translation;                      // the page's centre in camera space

    Matrix4x4 ToMatrix() const;
    // Camera-space point of the page point (x, 0, z).
    cv::Vec3d ToCamera(double x, double z) const;
};

// The pose of a widthM × heightM page for `key`: the camera `key.distance` from the aimed point,
// leaning `key.tilt` towards `key.heading`, then rolled about its view axis.
PlanePose PoseFromKey(const PathKey& key, double widthM, double heightM);

// Pixel of a camera-space point (in front of the camera).
cv::Point2d ProjectToPixel(const cv::Vec3d& camera, const CameraIntrinsics& k);

// Maps pixels of an imageWidth × imageHeight picture of the plane to frame pixels. The picture
// spans the plane edge to edge: pixel (u, v) is the page point x = ((u + 0.5)/W − 0.5)·widthM,
// z = (0.5 − (v + 0.5)/H)·heightM (half a page pixel from the trackers' u/W, far below what
// they resolve).
cv::Matx33d PlaneImageToFrame(const PlanePose& pose, const CameraIntrinsics& k, int imageWidth, int imageHeight,
                              double widthM, double heightM);

// The part of a convex polygon of page points (x, z) at least `nearDepth` in front of the
// camera, projected to frame pixels. Empty when it is all behind.
void ProjectClipped(const PlanePose& pose, const CameraIntrinsics& k, const std::vector<cv::Point2d>& polygon,
                    double nearDepth, std::vector<cv::Point2d>& pixels);

}  // namespace lp::vision

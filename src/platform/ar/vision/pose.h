#pragma once
// The pose of a found page: where the page is in camera space, in the engine's convention
// (left-handed, x right, y up, z forward; the page in its x–z plane facing +y, its top towards
// +z), from its four corners in the picture, its physical size and the camera.
#include <opencv2/core.hpp>

#include <array>

#include "platform/ar/camera/camera_intrinsics.h"
#include "platform/engine/math/matrix4x4.h"

namespace lp::vision {

// `corners`: the page image's top-left, top-right, bottom-right and bottom-left in frame pixels.
Matrix4x4 PoseFromCorners(const std::array<cv::Point2f, 4>& corners, float widthM, float heightM, const CameraIntrinsics& camera);

// The same from a `image` sized page image's homography to the frame (facing the camera), for a
// page that may run out of the picture or behind the camera: from the part of it in view.
Matrix4x4 PoseFromHomography(const cv::Matx33d& pageToFrame, cv::Size image, float widthM, float heightM,
                             const CameraIntrinsics& camera);

}  // namespace lp::vision

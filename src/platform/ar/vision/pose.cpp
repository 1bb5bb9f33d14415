#include "platform/ar/vision/pose.h"

#include <opencv2/calib3d.hpp>

namespace lp::vision {

Matrix4x4 PoseFromCorners(const std::array<cv::Point2f, 4>& corners, float widthM, float heightM, const CameraIntrinsics& camera) {
    // The page in OpenCV's terms: the image plane's x right, y down, z = 0.
    const float w = widthM / 2, h = heightM / 2;
    const std::array<cv::Point3f, 4> page{cv::Point3f(-w, -h, 0), cv::Point3f(w, -h, 0), cv::Point3f(w, h, 0), cv::Point3f(-w, h, 0)};
    const cv::Matx33d k(camera.fx, 0, camera.cx, 0, camera.fy, camera.cy, 0, 0, 1);
    cv::Vec3d rvec, tvec;
    cv::solvePnP(page, corners, k, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE);
    cv::Matx33d r;
    cv::Rodrigues(rvec, r);
    // Engine page axes in OpenCV page axes (x → x, y (normal, towards the camera) → −z, z (top)
    // → −y), and OpenCV camera axes to the engine's (y flips): pose = B·R·A, t = B·t.
    const cv::Matx33d a(1, 0, 0, 0, 0, -1, 0, -1, 0);
    const cv::Matx33d b(1, 0, 0, 0, -1, 0, 0, 0, 1);
    const cv::Matx33d m = b * r * a;
    const cv::Vec3d t = b * tvec;
    Matrix4x4 pose = Matrix4x4::identity;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) pose(row, col) = static_cast<float>(m(row, col));
        pose(row, 3) = static_cast<float>(t[row]);
    }
    return pose;
}

}  // namespace lp::vision

#include "platform/ar/vision/pose.h"

#include <opencv2/calib3d.hpp>

#include <vector>

#include "platform/ar/vision/page_geometry.h"

namespace lp::vision {
namespace {

// `page`: points on the page in metres from its centre, OpenCV's way (x right, y down, z = 0).
Matrix4x4 Solve(const std::vector<cv::Point3f>& page, const std::vector<cv::Point2f>& picture, const CameraIntrinsics& camera) {
    const cv::Matx33d k(camera.fx, 0, camera.cx, 0, camera.fy, camera.cy, 0, 0, 1);
    cv::Vec3d rvec, tvec;
    cv::solvePnP(page, picture, k, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_IPPE);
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

}  // namespace

Matrix4x4 PoseFromCorners(const std::array<cv::Point2f, 4>& corners, float widthM, float heightM, const CameraIntrinsics& camera) {
    const float w = widthM / 2, h = heightM / 2;
    return Solve({{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}}, {corners.begin(), corners.end()}, camera);
}

Matrix4x4 PoseFromHomography(const cv::Matx33d& pageToFrame, cv::Size image, float widthM, float heightM,
                             const CameraIntrinsics& camera) {
    PageView view;
    ViewPage(pageToFrame, image.width, image.height, cv::Size(camera.width, camera.height), view);
    std::vector<cv::Point2f> onPage = view.visible;
    if (view.wholePage || onPage.size() < 3) {
        onPage = {{0, 0}, {float(image.width), 0}, {float(image.width), float(image.height)}, {0, float(image.height)}};
    } else {
        // Edge midpoints too: four or more points, well spread, for the solver.
        const size_t n = onPage.size();
        for (size_t i = 0; i < n; ++i) onPage.push_back(0.5f * (onPage[i] + onPage[(i + 1) % n]));
    }
    std::vector<cv::Point3f> page;
    std::vector<cv::Point2f> picture;
    const float sx = widthM / float(image.width), sy = heightM / float(image.height);
    for (const cv::Point2f& p : onPage) {
        page.emplace_back(p.x * sx - 0.5f * widthM, p.y * sy - 0.5f * heightM, 0.f);
        picture.push_back(Apply(pageToFrame, p));
    }
    return Solve(page, picture, camera);
}

}  // namespace lp::vision

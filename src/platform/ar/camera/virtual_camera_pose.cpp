#include "platform/ar/camera/virtual_camera_pose.h"

#include <cmath>

namespace lp::vision {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

cv::Vec3d Column(const cv::Matx33d& m, int c) { return {m(0, c), m(1, c), m(2, c)}; }

// Rotation by `angle` radians about the unit `axis` (Rodrigues). In the engine's left-handed
// axes this is its own sense of a positive turn: about +y, +z goes towards +x.
cv::Matx33d AxisAngle(const cv::Vec3d& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    return {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,  //
            t * x * y + s * z, t * y * y + c,     t * y * z - s * x,  //
            t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

}  // namespace

Matrix4x4 PlanePose::ToMatrix() const {
    Matrix4x4 m = Matrix4x4::identity;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m(r, c) = static_cast<float>(rotation(r, c));
        m(r, 3) = static_cast<float>(translation[r]);
    }
    return m;
}

cv::Vec3d PlanePose::ToCamera(double x, double z) const {
    return {rotation(0, 0) * x + rotation(0, 2) * z + translation[0], rotation(1, 0) * x + rotation(1, 2) * z + translation[1],
            rotation(2, 0) * x + rotation(2, 2) * z + translation[2]};
}

PlanePose PoseFromKey(const PathKey& key, double widthM, double heightM) {
    // Camera axes in page space, head-on: right = page right, up = page top, forward = into the page.
    const cv::Matx33d headOn(1, 0, 0,  //
                             0, 0, -1,  //
                             0, 1, 0);
    // Roll about the camera's own forward axis (its z), applied in camera space.
    const cv::Matx33d roll = AxisAngle({0, 0, 1}, key.roll * kDegToRad);
    // Tilt about the page's horizontal axis across the heading: heading 0 moves the camera
    // from above the page towards its bottom edge (−z) and keeps the top up in the picture.
    const double heading = key.heading * kDegToRad;
    const cv::Vec3d tiltAxis(std::cos(heading), 0, std::sin(heading));
    const cv::Matx33d tilt = AxisAngle(tiltAxis, -key.tilt * kDegToRad);
    const cv::Matx33d cameraInPage = tilt * headOn * roll;

    const cv::Vec3d aimed((key.aim.x - 0.5) * widthM, 0, (0.5 - key.aim.y) * heightM);
    const cv::Vec3d position = aimed - key.distance * Column(cameraInPage, 2);

    PlanePose pose;
    pose.rotation = cameraInPage.t();
    pose.translation = -(pose.rotation * position);
    return pose;
}

cv::Point2d ProjectToPixel(const cv::Vec3d& camera, const CameraIntrinsics& k) {
    // The engine's camera y is up, the picture's rows go down.
    return {k.fx * camera[0] / camera[2] + k.cx, k.cy - k.fy * camera[1] / camera[2]};
}

cv::Matx33d PlaneImageToFrame(const PlanePose& pose, const CameraIntrinsics& k, int imageWidth, int imageHeight,
                              double widthM, double heightM) {
    const cv::Matx33d intrinsics(k.fx, 0, k.cx,  //
                                 0, -k.fy, k.cy,  //
                                 0, 0, 1);
    const cv::Matx33d plane(pose.rotation(0, 0), pose.rotation(0, 2), pose.translation[0],  //
                            pose.rotation(1, 0), pose.rotation(1, 2), pose.translation[1],  //
                            pose.rotation(2, 0), pose.rotation(2, 2), pose.translation[2]);
    // Pixel centres sit at whole coordinates, so the picture's edges are at -0.5 and W - 0.5:
    // every level of a halved picture then covers the same page.
    const double w = imageWidth, h = imageHeight;
    const cv::Matx33d imageToPlane(widthM / w, 0, (0.5 / w - 0.5) * widthM,  //
                                   0, -heightM / h, (0.5 - 0.5 / h) * heightM,  //
                                   0, 0, 1);
    return intrinsics * plane * imageToPlane;
}

void ProjectClipped(const PlanePose& pose, const CameraIntrinsics& k, const std::vector<cv::Point2d>& polygon,
                    double nearDepth, std::vector<cv::Point2d>& pixels) {
    pixels.clear();
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2d& a = polygon[i];
        const cv::Point2d& b = polygon[(i + 1) % n];
        const cv::Vec3d ca = pose.ToCamera(a.x, a.y), cb = pose.ToCamera(b.x, b.y);
        const bool aIn = ca[2] >= nearDepth, bIn = cb[2] >= nearDepth;
        if (aIn) pixels.push_back(ProjectToPixel(ca, k));
        if (aIn != bIn) {
            const double t = (nearDepth - ca[2]) / (cb[2] - ca[2]);
            pixels.push_back(ProjectToPixel(ca + t * (cb - ca), k));
        }
    }
}

}  // namespace lp::vision

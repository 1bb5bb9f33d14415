#include "platform/ar/vision/pose.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/page_geometry.h"

namespace lp::vision {
namespace {

TEST(VisionPose, APageStraightAheadAtAKnownDistanceGivesTheKnownMatrix) {
    const CameraIntrinsics camera = CameraIntrinsics::FromFieldOfView(640, 480, 60);
    // A 0.2 × 0.3 page 0.5 ahead, its top up: where its corners land in the picture.
    const double f = camera.fy, d = 0.5;
    auto at = [&](double x, double y) { return cv::Point2f(float(camera.cx + f * x / d), float(camera.cy - f * y / d)); };
    const std::array<cv::Point2f, 4> corners{at(-0.1, 0.15), at(0.1, 0.15), at(0.1, -0.15), at(-0.1, -0.15)};
    const Matrix4x4 expected{{1, 0, 0, 0, /**/ 0, 0, -1, 0, /**/ 0, 1, 0, 0, /**/ 0, 0, 0.5f, 1}};
    EXPECT_TRUE(ApproxEqual(PoseFromCorners(corners, 0.2f, 0.3f, camera), expected, 2e-3f)) << PoseFromCorners(corners, 0.2f, 0.3f, camera);
}

struct View {
    const char* name;
    double tilt, heading, roll;
    float u, v;
};

class VisionPoseViews : public ::testing::TestWithParam<View> {};

// The virtual camera knows the true pose of every frame; the pose from its true corners must be it.
TEST_P(VisionPoseViews, MatchesTheVirtualCamerasTruth) {
    const View& view = GetParam();
    PathKey key;
    key.page = 0;
    key.distance = 0.4;
    key.tilt = view.tilt;
    key.heading = view.heading;
    key.roll = view.roll;
    key.aim = {view.u, view.v};
    VirtualCamera camera({{cv::Mat(297, 210, CV_8UC3, cv::Scalar(200, 100, 50)), 0.21}}, {key});
    std::string problem;
    ASSERT_TRUE(camera.Open(&problem)) << problem;
    const VirtualFrameTruth truth = camera.TruthAt(0);
    const Matrix4x4 pose = PoseFromCorners(truth.corners, 0.21f, 0.297f, camera.intrinsics());
    EXPECT_TRUE(ApproxEqual(pose, truth.pose, 2e-3f)) << view.name << "\n" << pose << "\ntruth\n" << truth.pose;
}

INSTANTIATE_TEST_SUITE_P(Views, VisionPoseViews, ::testing::Values(
    View{"headOn", 0, 0, 0, 0.5f, 0.5f}, View{"offCentre", 0, 0, 0, 0.2f, 0.7f}, View{"tilted", 40, 30, 0, 0.5f, 0.5f},
    View{"rolled", 20, 0, 35, 0.4f, 0.4f}), [](const auto& view) { return std::string(view.param.name); });

// A camera close over the near edge of a steep page: part of the page runs behind it, so the
// page has no corners in the picture, yet its pose follows from the part in view.
TEST(VisionPose, APageRunningBehindTheCameraHasItsPoseFromThePartInView) {
    PathKey key;
    key.page = 0;
    key.distance = 0.1;
    key.tilt = 60;
    key.aim = {0.5f, 0.5f};
    const int width = 210, height = 297;
    VirtualCamera camera({{cv::Mat(height, width, CV_8UC3, cv::Scalar(200, 100, 50)), 0.21}}, {key});
    std::string problem;
    ASSERT_TRUE(camera.Open(&problem)) << problem;
    const VirtualFrameTruth truth = camera.TruthAt(0);
    const CameraIntrinsics k = camera.intrinsics();

    // Page pixels to the picture through the true pose: page x–z plane, top towards +z, engine
    // camera y up.
    const auto project = [&](cv::Point2f onPage) {
        const Vector3 p = truth.pose.MultiplyPoint3x4(
            {(onPage.x / width - 0.5f) * 0.21f, 0, (0.5f - onPage.y / height) * 0.297f});
        return cv::Point2f(float(k.cx + k.fx * p.x / p.z), float(k.cy - k.fy * p.y / p.z));
    };
    const std::vector<cv::Point2f> page{{60, 200}, {150, 200}, {150, 280}, {60, 280}};
    std::vector<cv::Point2f> picture;
    for (const cv::Point2f& p : page) picture.push_back(project(p));
    cv::Matx33d h(cv::getPerspectiveTransform(page, picture));
    FaceCamera(h, page[0]);

    PageView view;
    ASSERT_TRUE(PlausiblePage(h, width, height, {k.width, k.height}, view));
    EXPECT_FALSE(view.wholePage);
    const Matrix4x4 pose = PoseFromHomography(h, {width, height}, 0.21f, 0.297f, k);
    EXPECT_TRUE(ApproxEqual(pose, truth.pose, 2e-3f)) << pose << "\ntruth\n" << truth.pose;
}

}  // namespace
}  // namespace lp::vision

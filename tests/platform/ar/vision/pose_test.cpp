#include "platform/ar/vision/pose.h"

#include <gtest/gtest.h>

#include "platform/ar/camera/virtual_camera.h"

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

}  // namespace
}  // namespace lp::vision

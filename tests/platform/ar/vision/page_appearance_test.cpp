#include "platform/ar/vision/page_appearance.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/ar/vision/target_builder.h"
#include "vision_pictures.h"

namespace lp::vision {
namespace {

// Comparing a page seen small (its picture softened to match) must leave the page's own picture
// as it was: the next close view agrees exactly as much as the first.
TEST(PageAppearance, AFarViewLeavesThePageAsItWas) {
    const cv::Mat page = test::MakePage({.seed = 3});
    const TargetRecord target = BuildTarget(page, "page", 0.21f);
    const cv::Mat desk = test::MakeClutter({640, 480}, 4);
    auto view = [&](double coverage, cv::Mat& gray, cv::Matx33d& h) {
        test::ViewPose pose;
        pose.coverage = coverage;
        h = test::ViewHomography(page.size(), {640, 480}, pose);
        cv::cvtColor(test::RenderView(page, h, desk), gray, cv::COLOR_BGR2GRAY);
    };
    cv::Mat nearGray, farGray;
    cv::Matx33d nearH, farH;
    view(0.9, nearGray, nearH);
    view(0.06, farGray, farH);

    PageAppearance appearance(target);
    FrameLevels nearFrame, farFrame;
    nearFrame.Set(nearGray);
    farFrame.Set(farGray);
    const Agreement before = appearance.Compare(nearFrame, nearH);
    ASSERT_GT(before.cells, 10);
    ASSERT_GT(before.share(), 0.8);
    for (int i = 0; i < 3; ++i) appearance.Compare(farFrame, farH);
    const Agreement after = appearance.Compare(nearFrame, nearH);
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.agreeing, before.agreeing);
    EXPECT_EQ(after.hidden, before.hidden);
}

}  // namespace
}  // namespace lp::vision

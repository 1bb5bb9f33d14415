#include "platform/ar/vision/features.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "vision_pictures.h"

namespace lp::vision {
namespace {

// A picture short of corners at the usual threshold is looked at again for fainter ones; one
// that fills the budget keeps exactly what it had.
TEST(FeatureExtractor, APictureShortOfCornersIsLookedAtForFainterOnes) {
    const auto count = [](const cv::Mat& gray, int sparse) {
        FeatureOptions options;
        options.sparseFastThreshold = sparse;
        FeatureExtractor extractor(options);
        std::vector<cv::KeyPoint> keypoints;
        cv::Mat descriptors;
        extractor.Extract(gray, keypoints, descriptors);
        EXPECT_EQ(descriptors.rows, int(keypoints.size()));
        return keypoints;
    };
    cv::Mat rich, faint;
    cv::cvtColor(test::MakeClutter({640, 480}, 7), rich, cv::COLOR_BGR2GRAY);
    // The same printed dim and seen through a soft lens.
    rich.convertTo(faint, -1, 0.25, 90);
    cv::GaussianBlur(faint, faint, cv::Size(), 1.5);

    const auto richOnce = count(rich, 0), richAgain = count(rich, 6);
    ASSERT_EQ(int(richOnce.size()), FeatureOptions{}.maxFeatures) << "a rich picture fills the budget";
    ASSERT_EQ(richAgain.size(), richOnce.size());
    for (size_t i = 0; i < richOnce.size(); ++i) EXPECT_EQ(richAgain[i].pt, richOnce[i].pt);

    const size_t faintOnce = count(faint, 0).size(), faintAgain = count(faint, 6).size();
    EXPECT_LT(int(faintOnce), FeatureOptions{}.maxFeatures);
    EXPECT_GT(faintAgain, faintOnce + faintOnce / 2) << faintOnce << " corners at the usual threshold";
}

}  // namespace
}  // namespace lp::vision

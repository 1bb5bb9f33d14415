#include "platform/ar/vision/homography_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ar/vision/page_geometry.h"

namespace lp::vision {
namespace {

// A camera's view of a 600 × 800 page: tilted, turned, foreshortened.
const cv::Matx33d kTruth(0.55, 0.08, 120, -0.05, 0.5, 60, 0.00012, -0.00018, 1);

struct Pairs {
    std::vector<cv::Point2f> page, frame;
    std::vector<uint8_t> real;
};

// `count` page points seen through kTruth with a little noise, of which `outliers` are paired
// with somewhere else in the frame instead.
Pairs MakePairs(int count, double outliers, uint64_t seed) {
    cv::RNG rng(seed);
    Pairs p;
    for (int i = 0; i < count; ++i) {
        const cv::Point2f page(rng.uniform(0.f, 600.f), rng.uniform(0.f, 800.f));
        const bool real = rng.uniform(0.0, 1.0) >= outliers;
        cv::Point2f frame = Apply(kTruth, page) + cv::Point2f(float(rng.gaussian(0.4)), float(rng.gaussian(0.4)));
        if (!real) frame = cv::Point2f(rng.uniform(0.f, 640.f), rng.uniform(0.f, 480.f));
        p.page.push_back(page);
        p.frame.push_back(frame);
        p.real.push_back(real);
    }
    return p;
}

// However many pairs are wrong, the fit finds the homography and flags the right pairs.
TEST(HomographyFit, FindsTheHomographyAmongWrongPairs) {
    const double shares[] = {0.0, 0.5, 0.8};
    for (const double outliers : shares) {
        const Pairs p = MakePairs(150, outliers, 7 + uint64_t(outliers * 10));
        HomographyFit fit;
        cv::Matx33d h;
        std::vector<uint8_t> inliers;
        const int found = fit.Fit(p.page, p.frame, {.pixels = 3}, h, inliers);
        ASSERT_GT(found, 0) << "outliers " << outliers;
        int realFound = 0, real = 0, wrongFound = 0;
        for (size_t i = 0; i < p.real.size(); ++i) {
            real += p.real[i];
            realFound += p.real[i] && inliers[i];
            wrongFound += !p.real[i] && inliers[i];
        }
        EXPECT_EQ(found, realFound + wrongFound);
        EXPECT_GE(realFound, 0.95 * real) << "outliers " << outliers;
        EXPECT_LE(wrongFound, 3) << "outliers " << outliers;
        for (const cv::Point2f corner : {cv::Point2f(0, 0), cv::Point2f(600, 0), cv::Point2f(600, 800), cv::Point2f(0, 800)})
            EXPECT_LT(cv::norm(Apply(h, corner) - Apply(kTruth, corner)), 1.5) << "outliers " << outliers;
    }
}

// No homography from pairs no printed page could give: mirrored, or all in one line.
TEST(HomographyFit, FindsNoneWherePairsCannotBeAPage) {
    Pairs mirrored = MakePairs(60, 0, 3);
    for (cv::Point2f& f : mirrored.frame) f.x = 640 - f.x;
    Pairs inLine = MakePairs(60, 0, 4);
    for (cv::Point2f& p : inLine.page) p.y = 0.5f * p.x + 10;
    for (size_t i = 0; i < inLine.page.size(); ++i) inLine.frame[i] = Apply(kTruth, inLine.page[i]);
    const Pairs few = MakePairs(3, 0, 5);
    for (const Pairs* p : std::initializer_list<const Pairs*>{&mirrored, &inLine, &few}) {
        HomographyFit fit;
        cv::Matx33d h;
        std::vector<uint8_t> inliers;
        EXPECT_EQ(fit.Fit(p->page, p->frame, {.pixels = 3}, h, inliers), 0);
        EXPECT_EQ(inliers.size(), p->page.size());
    }
}

}  // namespace
}  // namespace lp::vision

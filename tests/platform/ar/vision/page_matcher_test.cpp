#include "platform/ar/vision/page_matcher.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "platform/ar/vision/descriptor_index.h"

namespace lp::vision {
namespace {

cv::Mat RandomDescriptors(int rows, cv::RNG& rng) {
    cv::Mat d(rows, DescriptorIndex::kDescriptorBytes, CV_8U);
    rng.fill(d, cv::RNG::UNIFORM, 0, 256);
    return d;
}

// A copy of `row` with `bits` of its bits flipped.
void Flip(cv::Mat& d, int row, int bits, cv::RNG& rng) {
    for (int b = 0; b < bits; ++b) {
        const int bit = rng.uniform(0, 256);
        d.at<uchar>(row, bit / 8) ^= uchar(1u << (bit % 8));
    }
}

// Blind matching counts bits eight page features at a time where the processor can: it must
// pair exactly as one page feature at a time does, however many features the page has (a
// whole number of eights or not), and keep the nearest elsewhere on the page for the ratio test.
TEST(PageMatcher, BlindMatchesAreThoseOfAPlainNearestTwoSearch) {
    for (const int pageCount : {5, 8, 37, 203}) {
        cv::RNG rng{uint64_t(pageCount)};
        TargetRecord page;
        page.imageWidth = 1000;
        page.imageHeight = 1000;
        page.descriptors = RandomDescriptors(pageCount, rng);
        for (int j = 0; j < pageCount; ++j)
            page.keypoints.emplace_back(cv::Point2f(rng.uniform(0.f, 1000.f), rng.uniform(0.f, 1000.f)), 31.f);
        // Two features at one point (a page's tilted view repeats its points): they must not
        // fail each other's ratio test.
        page.descriptors.row(0).copyTo(page.descriptors.row(pageCount - 1));
        Flip(page.descriptors, pageCount - 1, 3, rng);
        page.keypoints[size_t(pageCount - 1)].pt = page.keypoints[0].pt + cv::Point2f(2, 1);

        // Frame features: noisy copies of page features, and some that are nothing.
        cv::Mat frame = RandomDescriptors(120, rng);
        std::vector<cv::KeyPoint> frameKeypoints;
        for (int i = 0; i < frame.rows; ++i) {
            if (i % 3 != 2) {
                page.descriptors.row(i % pageCount).copyTo(frame.row(i));
                Flip(frame, i, rng.uniform(0, 60), rng);
            }
            frameKeypoints.emplace_back(cv::Point2f(float(i % 32) * 20, float(i / 32) * 20), 31.f);
        }
        PageMatcher matcher;
        matcher.SetFrame(frameKeypoints, frame, {640, 480});
        std::vector<cv::Point2f> pagePoints, framePoints;
        const int found = matcher.MatchAll(page, 0.8f, 64, pagePoints, framePoints);

        std::vector<cv::Point2f> wantPage, wantFrame;
        for (int i = 0; i < frame.rows; ++i) {
            int best = 256, bestIndex = -1, second = 256;
            for (int j = 0; j < pageCount; ++j) {
                const int d = DescriptorIndex::Distance(frame.ptr(i), page.descriptors.ptr(j));
                if (d >= second) continue;
                const bool elsewhere = bestIndex < 0 || cv::norm(page.keypoints[size_t(j)].pt - page.keypoints[size_t(bestIndex)].pt) > 20;
                if (d < best) {
                    if (elsewhere) second = best;
                    best = d;
                    bestIndex = j;
                } else if (elsewhere) {
                    second = d;
                }
            }
            if (bestIndex < 0 || best > 64 || best >= 0.8f * second) continue;
            wantPage.push_back(page.keypoints[size_t(bestIndex)].pt);
            wantFrame.push_back(frameKeypoints[size_t(i)].pt);
        }
        EXPECT_EQ(found, int(wantPage.size())) << pageCount << " page features";
        EXPECT_EQ(pagePoints, wantPage) << pageCount << " page features";
        EXPECT_EQ(framePoints, wantFrame) << pageCount << " page features";
        EXPECT_GT(found, frame.rows / 3) << "the copies are found";
    }
}

}  // namespace
}  // namespace lp::vision

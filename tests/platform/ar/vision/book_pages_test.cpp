#include "platform/ar/vision/book_pages.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>
#include <vector>

namespace lp::vision {
namespace {

// Where the default-size page keeps its title band and its main picture.
const cv::Rect kTitleBand{52, 52, 696, 104};
const cv::Rect kPicture{60, 178, 680, 762};

double MeanDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_L1) / static_cast<double>(a.total() * a.channels());
}

bool Identical(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

struct GeneratorCase {
    std::string what;
    std::function<std::vector<cv::Mat>(int count, uint32_t seed, int width, int height)> generate;
};

const std::vector<GeneratorCase> kGenerators{
    {"book pages", [](int count, uint32_t seed, int width, int height) { return GenerateBookPages(count, seed, width, height); }},
    {"look-alikes", GenerateLookAlikes},
    {"twins", GenerateTwins},
    {"distractors", GenerateDistractors},
};

TEST(BookPages, EachGeneratorIsDeterministicPerSeedAndGivesTheAskedSize) {
    for (const GeneratorCase& c : kGenerators) {
        SCOPED_TRACE(c.what);
        for (const cv::Size size : {cv::Size(800, 1131), cv::Size(333, 471), cv::Size(640, 480)}) {
            const auto first = c.generate(4, 7, size.width, size.height);
            const auto again = c.generate(4, 7, size.width, size.height);
            const auto other = c.generate(4, 8, size.width, size.height);
            ASSERT_EQ(first.size(), 4u);
            for (size_t i = 0; i < first.size(); ++i) {
                EXPECT_EQ(first[i].size(), size) << "picture " << i;
                EXPECT_EQ(first[i].type(), CV_8UC3) << "picture " << i;
                EXPECT_TRUE(Identical(first[i], again[i])) << "picture " << i << " changed between two runs";
                EXPECT_FALSE(Identical(first[i], other[i])) << "picture " << i << " ignores the seed";
            }
        }
    }
}

TEST(BookPages, PagesShareTheirFurnitureButNotTheirPictures) {
    const auto pages = GenerateBookPages(12, 3);
    for (size_t i = 0; i < pages.size(); ++i)
        for (size_t j = i + 1; j < pages.size(); ++j) {
            // Only the paper grain differs in the band; the pictures differ all over.
            EXPECT_LT(MeanDifference(pages[i](kTitleBand), pages[j](kTitleBand)), 6) << i << " vs " << j;
            EXPECT_GT(MeanDifference(pages[i](kPicture), pages[j](kPicture)), 20) << i << " vs " << j;
        }
}

TEST(BookPages, LookAlikesWearTheFurnitureAroundPicturesOfTheirOwn) {
    const auto pages = GenerateBookPages(8, 5);
    const auto lookAlikes = GenerateLookAlikes(8, 5);
    for (size_t i = 0; i < lookAlikes.size(); ++i)
        for (size_t j = 0; j < pages.size(); ++j) {
            EXPECT_LT(MeanDifference(lookAlikes[i](kTitleBand), pages[j](kTitleBand)), 6) << i << " vs " << j;
            EXPECT_GT(MeanDifference(lookAlikes[i](kPicture), pages[j](kPicture)), 20) << i << " vs " << j;
        }
}

// A twin is its book page's picture with a few small things over it: most of the picture is the
// page's own, pixel for pixel, but not all of it, and not the instruction line under it.
TEST(BookPages, TwinsShareTheirPagesPictureButNotItsDetails) {
    const auto pages = GenerateBookPages(4, 5);
    const auto twins = GenerateTwins(4, 5);
    const cv::Rect instruction{60, 955, 680, 40};
    for (size_t i = 0; i < twins.size(); ++i) {
        cv::Mat same;
        cv::compare(twins[i](kPicture), pages[i](kPicture), same, cv::CMP_EQ);
        const double alike = cv::countNonZero(same.reshape(1)) / double(same.total() * same.channels());
        EXPECT_GT(alike, 0.8) << "twin " << i;
        EXPECT_LT(alike, 0.995) << "twin " << i;
        EXPECT_GT(MeanDifference(twins[i](instruction), pages[i](instruction)), 5) << "twin " << i;
        for (size_t j = 0; j < pages.size(); ++j) {
            if (j == i) continue;
            EXPECT_GT(MeanDifference(twins[i](kPicture), pages[j](kPicture)), 20) << i << " vs " << j;
        }
    }
}

TEST(BookPages, ABookMadeAPartAtATimeIsTheSameBook) {
    // A database of 10 pages and one of 1,000 made with the same seed share their first pages,
    // and a long book can be made in parts.
    const auto whole = GenerateBookPages(5, 11, 200, 283);
    const auto start = GenerateBookPages(2, 11, 200, 283);
    const auto rest = GenerateBookPages(3, 11, 200, 283, 2);
    for (size_t i = 0; i < start.size(); ++i) EXPECT_TRUE(Identical(start[i], whole[i])) << "page " << i;
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_TRUE(Identical(rest[i], whole[i + 2])) << "page " << i + 2;
}

}  // namespace
}  // namespace lp::vision

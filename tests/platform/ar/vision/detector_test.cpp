#include "platform/ar/vision/detector.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/target_builder.h"
#include "vision_pictures.h"

namespace lp::vision {
namespace {

// Two pages of a made-up book, seen slightly blurred at 640×480 over a cluttered desk.
class DetectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pages_ = GenerateBookPages(2, 11, 600, 848);
        for (int i = 0; i < 2; ++i) book_.targets.push_back(BuildTarget(pages_[size_t(i)], "page" + std::to_string(i + 1), 0.21f));
        MarkSharedFeatures(book_);
    }
    static void TearDownTestSuite() {
        pages_.clear();
        book_.targets.clear();
    }

    // `tiltX` turns the page's top away, `tiltY` its right side; degrees.
    static cv::Mat View(const cv::Mat& page, double tiltX, double tiltY, double coverage, cv::Matx33d& pageToFrame) {
        test::ViewPose pose;
        pose.tiltX = tiltX;
        pose.tiltY = tiltY;
        pose.roll = 10;
        pose.coverage = coverage;
        pageToFrame = test::ViewHomography(page.size(), {640, 480}, pose);
        cv::Mat gray;
        cv::cvtColor(test::RenderView(page, pageToFrame, test::MakeClutter({640, 480}, 5)), gray, cv::COLOR_BGR2GRAY);
        cv::GaussianBlur(gray, gray, {0, 0}, 1.0);
        return gray;
    }

    static std::unique_ptr<Detector> Make(int slantDirections = DetectorOptions{}.slantDirections) {
        DetectorOptions options;
        options.slantDirections = slantDirections;
        auto detector = std::make_unique<Detector>(options);
        detector->Add(book_);
        return detector;
    }

    static inline std::vector<cv::Mat> pages_;
    static inline TargetDatabase book_;
};

// So steep that the page's features no longer describe like the page's own: the head-on look
// misses most of these, the slanted looks stretch the frame back and find each, in place.
TEST_F(DetectorTest, SlantedLooksFindSteepPagesTheHeadOnLookMisses) {
    struct Steep {
        double tiltX, tiltY, coverage;
    };
    const Steep views[] = {{-72, 0, 0.2}, {0, -72, 0.2}, {0, 75, 0.2}, {-75, 0, 0.2}, {-75, 0, 0.35}, {0, -75, 0.2}};
    auto headOn = Make(0);
    auto slanted = Make();
    int missedHeadOn = 0;
    for (const Steep& v : views) {
        cv::Matx33d truth;
        const cv::Mat gray = View(pages_[1], v.tiltX, v.tiltY, v.coverage, truth);
        missedHeadOn += !headOn->Detect(gray);
        const auto found = slanted->Detect(gray);
        ASSERT_TRUE(found) << "tilt " << v.tiltX << ", " << v.tiltY;
        EXPECT_EQ(found->target, 1);
        EXPECT_LT(test::MaxCornerError(found->corners, test::ProjectCorners(truth, pages_[1].size())), 6.0)
            << "tilt " << v.tiltX << ", " << v.tiltY;
    }
    EXPECT_GE(missedHeadOn, 4) << "the views must be steep enough to need the slanted looks";
}

// A live camera gets one slanted look a frame, in turn, and only where its head-on look saw a
// page-shaped pose it could not settle: a page tilted top-down needs the vertical stretch, the
// third of four, and is found on the third frame, not the first.
TEST_F(DetectorTest, ALiveCameraGetsOneSlantedLookAFrame) {
    cv::Matx33d truth;
    const cv::Mat gray = View(pages_[1], -75, 0, 0.35, truth);
    auto live = Make();
    int frames = 1;
    std::optional<Detection> found;
    while (frames <= 4 && !(found = live->Detect(gray, Looks::OneSlant))) {
        EXPECT_EQ(live->slantedLooks(), 1) << "frame " << frames;
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->target, 1);
    EXPECT_TRUE(Make()->Detect(gray, Looks::All)) << "a still picture gets every look at once";
}

// Frames of no page are turned down, by a still picture's search and a camera's; a frame with
// nothing page-like in it costs no slanted look.
TEST_F(DetectorTest, FramesOfNoPageAreTurnedDown) {
    const cv::Mat lookAlike = GenerateLookAlikes(1, 11, 600, 848)[0];
    cv::Mat clutter, desk;
    cv::cvtColor(test::MakeClutter({640, 480}, 9), clutter, cv::COLOR_BGR2GRAY);
    cv::cvtColor(GenerateDistractors(1, 11, 640, 480)[0], desk, cv::COLOR_BGR2GRAY);
    struct Case {
        const char* what;
        cv::Mat gray;
        bool pageLike;  // may be taken for a steep page and looked at again
    };
    cv::Matx33d unused;
    const Case cases[] = {
        {"desk", desk, false},
        {"clutter", clutter, true},
        {"look-alike, head-on", View(lookAlike, 0, 0, 0.35, unused), true},
        {"look-alike, tilted by 60", View(lookAlike, -60, 0, 0.35, unused), true},
        {"look-alike, tilted by 72", View(lookAlike, 72, 0, 0.35, unused), true},
    };
    auto detector = Make();
    for (const Case& c : cases)
        for (const Looks looks : {Looks::All, Looks::OneSlant}) {
            EXPECT_FALSE(detector->Detect(c.gray, looks)) << c.what;
            if (!c.pageLike) {
                EXPECT_EQ(detector->slantedLooks(), 0) << c.what;
            }
        }
}

// Books built apart know nothing of each other's pages: loaded together, the header two of
// their pages print alike is marked shared in both (as building them as one book would), and
// each of those pages is still told from the other by what is its own.
TEST(DetectorBooks, WhatTwoBooksPrintAlikeIsMarkedWhenTheyAreLoadedTogether) {
    const auto page = [](uint64_t seed) { return test::MakePage({.seed = seed, .headerSeed = seed <= 2 ? 99u : 0u}); };
    const uint64_t seeds[2][2] = {{1, 3}, {2, 4}};
    std::vector<cv::Mat> pictures;
    Detector detector;
    for (const auto& book : seeds) {
        TargetDatabase db;
        for (const uint64_t seed : book) {
            pictures.push_back(page(seed));
            db.targets.push_back(BuildTarget(pictures.back(), "page" + std::to_string(seed), 0.21f));
        }
        MarkSharedFeatures(db);
        detector.Add(std::move(db));
    }
    ASSERT_EQ(detector.targetCount(), 4u);
    for (int t = 0; t < 4; ++t) {
        const TargetRecord& target = detector.target(t);
        int header = 0, shared = 0;
        // A far feature spans much of the page, more than the header.
        for (const cv::KeyPoint& k : target.keypoints)
            if (!IsFar(k) && k.pt.y < 0.11 * target.imageHeight) {
                ++header;
                shared += IsShared(k);
            }
        if (target.name == "page1" || target.name == "page2") {
            ASSERT_GT(header, 20) << target.name;
            EXPECT_GT(shared, header / 2) << target.name;
        } else {
            EXPECT_LE(shared, header / 3) << target.name;
        }
    }
    for (const int t : {0, 2}) {  // page1 of the first book, page2 of the second
        cv::Matx33d truth;
        test::ViewPose pose;
        pose.tiltX = 20;
        pose.coverage = 0.6;
        truth = test::ViewHomography(pictures[size_t(t)].size(), {640, 480}, pose);
        cv::Mat gray;
        cv::cvtColor(test::RenderView(pictures[size_t(t)], truth, test::MakeClutter({640, 480}, 5)), gray, cv::COLOR_BGR2GRAY);
        const auto found = detector.Detect(gray);
        ASSERT_TRUE(found) << detector.target(t).name;
        EXPECT_EQ(found->target, t);
    }
}

}  // namespace
}  // namespace lp::vision

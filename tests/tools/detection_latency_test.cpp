/*
 * Replays short scripts of what a camera shows and what the app targets through DetectionLatency,
 * then checks how many pages were found, how many were missed and how late the slowest was.
 * Observe is called once per picture with rising numbers, and the results are read after the last
 * one.
 */
#include "tools/detection_latency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lp::tools {
namespace {

// One frame: what the camera shows ("-" for nothing) and what the app targets ("" for nothing).
struct Frame {
    const char* inView;
    const char* targeted;
};

DetectionLatency Play(const std::vector<Frame>& frames) {
    DetectionLatency latency;
    int64_t picture = 0;
    for (const Frame& f : frames) {
        // An empty name passed by address says the camera knows that no page is in view; a null
        // pointer says it does not know.
        const std::string inView = std::string(f.inView) == "-" ? "" : f.inView;
        // The time is the picture number over 30, so picture 3 comes at 0.1 s.
        latency.Observe(&inView, picture, f.targeted, static_cast<double>(picture) / 30);
        ++picture;
    }
    return latency;
}

TEST(DetectionLatency, CountsFromThePagesFirstPictureInViewToTheFrameTheAppHasIt) {
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        size_t found;
        int missed;
        double slowestFrames;
    };
    const std::vector<Case> cases = {
        {"found in its first picture", {{"-", ""}, {"a", "a"}, {"a", "a"}}, 1, 0, 0},
        {"found two pictures on", {{"a", ""}, {"a", ""}, {"a", "a"}, {"a", "a"}}, 1, 0, 2},
        // The page the app still has from before does not count for the next one.
        {"a stale page is not the one in view", {{"a", "a"}, {"b", "a"}, {"b", "a"}, {"b", "b"}}, 2, 0, 2},
        {"a page that leaves unseen is missed", {{"a", ""}, {"a", ""}, {"-", ""}, {"b", "b"}}, 1, 1, 0},
        {"a page still in view at the end is not missed", {{"a", "a"}, {"b", ""}}, 1, 0, 0},
        {"looking away and back is a new visit", {{"a", "a"}, {"-", ""}, {"a", ""}, {"a", "a"}}, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DetectionLatency latency = Play(c.frames);
        EXPECT_TRUE(latency.known());
        EXPECT_EQ(latency.found(), c.found);
        EXPECT_EQ(latency.missed(), c.missed);
        // The 100th percentile is the slowest find: in the stale page case b comes into view at
        // picture 1 and is targeted at picture 3, which gives 2.
        EXPECT_EQ(latency.Frames(100), c.slowestFrames);
    }
}

TEST(DetectionLatency, TimesInMillisecondsAndSaysNothingForACameraThatDoesNotKnow) {
    DetectionLatency latency = Play({{"a", ""}, {"a", ""}, {"a", ""}, {"a", "a"}});
    // In view from picture 0 and targeted at picture 3: 3 / 30 s is 100 ms, with a tolerance for
    // floating point.
    EXPECT_NEAR(latency.Ms(50), 100, 1e-9);
    EXPECT_EQ(latency.Report()["frames"]["median"], 3);

    DetectionLatency blind;
    for (int64_t picture = 0; picture < 5; ++picture) blind.Observe(nullptr, picture, "a", 0);
    EXPECT_FALSE(blind.known());
    EXPECT_TRUE(blind.Report().is_null());
}

}  // namespace
}  // namespace lp::tools

/*
 * Checks the factory functions that turn page files or a camera source text into a tracker, in
 * both success and failure. Each test gets a fresh temporary folder filled by SetUp. A tracker
 * that was made must then deliver a frame through ExpectFrames, and one that could not be made
 * must be null with its reason in the problem string.
 */
#include "platform/ar/vision/vision_tracker_factory.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "platform/ar/vision/book_pages.h"
#include "platform/engine/render/texture.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

// One page picture, a file that is no picture, and a folder of camera frames.
class VisionTrackerFactory : public ::testing::Test {
protected:
    void SetUp() override {
        const cv::Mat page = GenerateBookPages(1, 3, 210, 297)[0];
        cv::imwrite(Path("page.png"), page);
        folder_.Write("broken.png", "not a picture");
        // imwrite does not create folders, so this one must exist before the frame is written.
        std::filesystem::create_directories(folder_.root() / "frames");
        cv::imwrite(Path("frames/1.png"), page);
    }
    std::string Path(const std::string& name) const { return (folder_.root() / name).string(); }

    // A frame comes through the tracker: the camera behind it is there and opens.
    static void ExpectFrames(ar::TrackerBackend& tracker) {
        tracker.StartCamera();
        ar::TrackingState state;
        EXPECT_TRUE(tracker.Update(state, false));
        // Ends this helper before the frame is dereferenced; the calling test goes on.
        ASSERT_TRUE(state.frame);
        EXPECT_GT(state.frame->width(), 0);
    }

    test::TempContent folder_;
};

TEST_F(VisionTrackerFactory, AVirtualCameraTrackerNeedsReadablePagesAndAPathThatShowsThem) {
    struct Case {
        std::string what;
        std::vector<std::string> pages;
        int shown;  // the page the path's second key shows
        bool read;
        std::string problem;
    };
    const std::vector<Case> cases{
        {"a page and a path over it", {"page.png"}, 0, true, ""},
        {"a file that is no picture", {"page.png", "broken.png"}, 0, false, ""},
        {"a missing file", {"missing.png"}, 0, false, ""},
        {"a path showing a page that is not there", {"page.png"}, 1, true,
         "virtual camera: path key 1 shows page 1 but there is 1 page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualPageFiles pages;
        bool read = true;
        // Add comes before the && so later files are still tried after a failure, and one false
        // keeps read false to the end.
        for (const std::string& page : c.pages) read = pages.Add(Path(page), 0.21) && read;
        EXPECT_EQ(read, c.read);
        // Pages that failed to load never reach the tracker, so these cases end here.
        if (!read) continue;
        std::string problem;
        const auto tracker = MakeVirtualCameraTracker(std::move(pages), {{.time = 0, .page = -1}, {.time = 1, .page = c.shown}},
                                                      VirtualCameraOptions{.fps = 10}, &problem);
        EXPECT_EQ(problem, c.problem);
        // An empty expected problem means a tracker must exist, a text means it must be null.
        ASSERT_EQ(tracker != nullptr, c.problem.empty());
        if (tracker) ExpectFrames(*tracker);
    }
}

TEST_F(VisionTrackerFactory, ACameraSourceTrackerLooksThroughTheSourceTheTextNames) {
    const auto tracker = MakeCameraSourceTracker("images:" + Path("frames"), nullptr);
    ASSERT_TRUE(tracker);
    ExpectFrames(*tracker);
    std::string problem;
    EXPECT_EQ(MakeCameraSourceTracker("ftp:camera", &problem), nullptr);
    // Looks for part of the message only, so what surrounds it may change.
    EXPECT_NE(problem.find("camera source \"ftp:camera\": unknown kind"), std::string::npos) << problem;
}

}  // namespace
}  // namespace lp::vision

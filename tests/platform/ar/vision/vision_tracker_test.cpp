/*
 * Generates book pages, builds tracker data from them on disk, and runs the tracking code against
 * a scripted camera whose true page and pose are known for each picture. The fixture prepares the
 * data before each test and counts error lines in the runtime's log, which is how failures inside
 * the tracker are observed. Tests that only load data give the tracker no camera, and the last one
 * drives the detector and the frame follower directly, handing the first one's find to the second.
 * Data has to be loaded before pictures can be matched to pages.
 */
#include "platform/ar/vision/vision_tracker.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/camera/webcam_source.h"
#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/frame_tracker.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

// Two pages of a made-up book, their tracker data on disk, and a camera path over them.
class VisionTrackerTest : public ::testing::Test {
protected:
    // Shared features are marked once both targets are in the database, since they can only be
    // found by comparing targets. The size 0.21 is the same one Camera() gives its pages, so the
    // tracker's poses and the camera's true poses are on one scale.
    void SetUp() override {
        pages_ = GenerateBookPages(2, 11, 420, 594);
        TargetDatabase db;
        db.name = "Book";
        for (int i = 0; i < 2; ++i) db.targets.push_back(BuildTarget(pages_[size_t(i)], "page" + std::to_string(i + 1), 0.21f));
        MarkSharedFeatures(db);
        WriteDatabase(db, folder_.root());
    }

    // Desk, then page 2 held still, then the desk again: 10 frames each at 10 fps.
    std::unique_ptr<VirtualCamera> Camera() {
        // Pages are counted from 0 here, so page 1 is the target named "page2", and -1 shows no
        // page. At 10 fps frame 10 falls on the key at 1, frame 20 on the key at 2, and frame 21
        // is already past the key at 2.01. That tiny gap makes the page vanish between two frames
        // instead of drifting away.
        std::vector<PathKey> path(5);
        path[0] = {.time = 0, .page = -1};
        path[1] = {.time = 1, .page = 1, .distance = 0.4, .tilt = 20};
        path[2] = {.time = 2, .page = 1, .distance = 0.4, .tilt = 20};
        path[3] = {.time = 2.01, .page = -1};
        path[4] = {.time = 3, .page = -1};
        std::vector<VirtualPage> book;
        for (const cv::Mat& page : pages_) book.push_back({page, 0.21});
        return std::make_unique<VirtualCamera>(std::move(book), std::move(path), VirtualCameraOptions{.fps = 10});
    }

    // The log grows through the whole test, so a caller that runs several cases must compare the
    // count before and after each.
    size_t Errors(const std::string& text) {
        size_t n = 0;
        for (const LogLine& line : runtime_.log().Lines()) n += line.level == LogLevel::Error && line.text.find(text) != std::string::npos;
        return n;
    }

    // Declared before runtime_, whose initializer takes its paths. Members are destroyed in
    // reverse, so the runtime ends before the folder does.
    test::TempContent folder_;
    Runtime runtime_{RuntimeOptions{folder_.root(), folder_.data(), 1, false, true}};
    std::vector<cv::Mat> pages_;
};

TEST_F(VisionTrackerTest, FindsThePageInViewWithItsPoseAndLosesItWhenItGoes) {
    auto camera = Camera();
    camera->NamePages({"page1", "page2"});
    // Taken before the move, because the tracker owns the camera from then on. It is valid only
    // while the tracker lives.
    VirtualCamera* view = camera.get();
    VisionTracker tracker(std::move(camera));
    ASSERT_TRUE(tracker.LoadData({(folder_.root() / "Book.xml").string()}));
    EXPECT_EQ(tracker.pageInView(), nullptr) << "no picture yet";
    tracker.StartCamera();
    ar::TrackingState state;
    std::string seen;
    for (int frame = 0; frame < 25; ++frame) {
        ASSERT_TRUE(tracker.Update(state, true));
        // The camera's own truth comes up with its picture, for the run to time the tracker by.
        EXPECT_EQ(tracker.pictureNumber(), frame);
        ASSERT_NE(tracker.pageInView(), nullptr);
        EXPECT_EQ(*tracker.pageInView(), view->truth().visible ? "page2" : "") << "frame " << frame;
        const ar::TrackedTarget* first = state.result.FirstTracked();
        // One character per frame, so a position in the string is a frame number: '2' for the
        // right page, '?' for a wrong one, '-' for none.
        seen += first ? (first->name == "page2" ? "2" : "?") : "-";
        ASSERT_TRUE(state.frame);
        EXPECT_EQ(state.frame->width(), 640);
        // Both conditions are needed: the tracker may still be searching when the page is visible,
        // and a pose has no truth to be compared with when it is not. The distance tolerance of
        // 0.02 is 5 percent of the path's 0.4.
        if (first && view->truth().visible) {
            const Matrix4x4& truth = view->truth().pose;
            EXPECT_NEAR(first->pose(2, 3), truth(2, 3), 0.02f) << "distance, frame " << frame;
            EXPECT_NEAR(first->pose(1, 2), truth(1, 2), 0.05f) << "tilt, frame " << frame;
        }
    }
    // Found within three frames of coming into view, held while in view, gone after.
    EXPECT_EQ(seen.substr(0, 10), "----------");
    // Frames 10 to 12 need just one hit, frames 13 to 20 must have no gap. After that only frame
    // 24 is checked, which leaves the tracker frames 21 to 23 to let go of the page.
    EXPECT_NE(seen.substr(10, 3).find('2'), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(13, 8), "22222222") << seen;
    EXPECT_EQ(seen.back(), '-') << seen;
    EXPECT_EQ(seen.find('?'), std::string::npos) << seen;
}

TEST_F(VisionTrackerTest, BadDataAndAClosedCameraAreReportedAndTrackingGoesOn) {
    folder_.Write("Broken.xml", "<TrackerDatabase name=\"Broken\" version=\"2\"></TrackerDatabase>");
    folder_.Write("Broken.dat", "LPTRKDAT");
    // Tracker data an older build made: its header, then what that build wrote after it.
    folder_.Write("Old.xml", "<TrackerDatabase name=\"Old\" version=\"2\"></TrackerDatabase>");
    // The lengths are given because the text holds zero bytes, at which a plain C string would
    // end. Twelve bytes are the 8 letters plus a four-byte 2, lowest byte first, the version the
    // error below reports.
    folder_.Write("Old.dat", std::string("LPTRKDAT\x02\0\0\0", 12) + std::string(16, '\0') + "features");
    VisionTracker tracker(std::make_unique<WebcamSource>("/dev/video-none"));
    // One usable file is enough for success: the two failures are logged, and both targets counted
    // below come from Book.xml.
    EXPECT_TRUE(tracker.LoadData({(folder_.root() / "Broken.xml").string(), (folder_.root() / "Old.xml").string(),
                                  (folder_.root() / "Book.xml").string()}));
    EXPECT_EQ(Errors("Broken.dat"), 1u);
    EXPECT_EQ(Errors((folder_.root() / "Old.dat").string() +
                     ": tracker data of an older version (2); make it again with `lumipage targets build`"),
              1u);
    EXPECT_EQ(tracker.detector().targetCount(), 2u);
    tracker.StartCamera();
    tracker.StartCamera();
    EXPECT_EQ(Errors("Cannot open the camera"), 1u) << "reported once";
    ar::TrackingState state;
    // Without a working camera an update still succeeds, it just tracks nothing.
    EXPECT_TRUE(tracker.Update(state, true));
    EXPECT_EQ(state.result.FirstTracked(), nullptr);
}

// The app loads a page's data file once per page: a book is read and indexed once, however often
// and however spelled it is named, and only a book not yet loaded rebuilds the index.
TEST_F(VisionTrackerTest, EachFileIsReadOnceAndOnlyANewBookRebuildsTheIndex) {
    TargetDatabase other;
    other.name = "Other";
    other.targets.push_back(BuildTarget(GenerateLookAlikes(1, 11, 420, 594)[0], "other1", 0.21f));
    WriteDatabase(other, folder_.root() / "other");
    // The same database under a second path, so that recognising a book by its path alone would
    // not be enough.
    WriteDatabase(ReadDatabase(folder_.root() / "Book.xml"), folder_.root() / "copy");
    folder_.Write("Broken.xml", "<TrackerDatabase name=\"Broken\" version=\"2\"></TrackerDatabase>");
    folder_.Write("Broken.dat", "LPTRKDAT");
    const auto at = [&](const std::string& name) { return (folder_.root() / name).string(); };
    const std::string book = at("Book.xml"), more = at("other/Other.xml"), broken = at("Broken.xml");

    // One call of LoadData: the files it names and the result it must return.
    struct Load {
        std::vector<std::string> paths;
        bool usable;
    };
    // The counts are totals after all the loads of the case, not per load.
    struct Case {
        std::string what;
        std::vector<Load> loads;
        size_t rebuilds, targets, errors;
    };
    // In the second case Book brings 2 targets and Other 1, making 3 with two rebuilds, and the
    // third load adds nothing. In the fourth, each of the three loads names the broken file, hence
    // 3 errors, while Book is indexed once.
    const std::vector<Case> cases{
        {"one file, named once per page and spelled three ways",
         {{{book}, true}, {{book}, true}, {{book, at("./Book.xml")}, true}, {{at("other/../Book.xml")}, true}}, 1, 2, 0},
        {"a new book after the first", {{{book}, true}, {{more}, true}, {{book, more}, true}}, 2, 3, 0},
        {"the same book from another file", {{{book}, true}, {{at("copy/Book.xml")}, true}}, 1, 2, 0},
        {"a broken file among good ones, read again each time",
         {{{broken, book}, true}, {{book, broken}, true}, {{broken}, false}}, 1, 2, 3},
        {"nothing usable", {{{broken}, false}, {{at("missing.xml")}, false}}, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t errorsBefore = Errors("");
        // A new tracker per case, so no book or rebuild carries over from the case before. Loading
        // needs no camera.
        VisionTracker tracker(nullptr);
        for (const Load& load : c.loads) EXPECT_EQ(tracker.LoadData(load.paths), load.usable);
        EXPECT_EQ(tracker.rebuildCount(), c.rebuilds);
        EXPECT_EQ(tracker.detector().targetCount(), c.targets);
        EXPECT_EQ(Errors("") - errorsBefore, c.errors);
    }
}

TEST_F(VisionTrackerTest, AFileReadOnceIsNotReadAgainUntilReleased) {
    const std::string book = (folder_.root() / "Book.xml").string();
    VisionTracker tracker(nullptr);
    ASSERT_TRUE(tracker.LoadData({book}));
    folder_.Write("Book.dat", "LPTRKDAT");  // read again, it would fail
    EXPECT_TRUE(tracker.LoadData({book}));
    EXPECT_EQ(Errors("Book.dat"), 0u);
    EXPECT_EQ(tracker.detector().targetCount(), 2u);
    tracker.Release();
    // Release makes the tracker forget the file, so the overwritten data is now read and refused.
    // The failed load rebuilds nothing, which is why the count below is still 1.
    EXPECT_FALSE(tracker.LoadData({book}));
    EXPECT_EQ(Errors("Book.dat"), 1u);
    EXPECT_EQ(tracker.rebuildCount(), 1u);
}

TEST_F(VisionTrackerTest, FollowingAPageCostsNoDetectionAndStopsWhenThePageLeaves) {
    auto camera = Camera();
    cv::Mat frame, gray;
    ASSERT_TRUE(camera->Open(nullptr));
    // Thirteen reads end on frame 12, two frames after the page came into view at frame 10.
    for (int i = 0; i <= 12; ++i) camera->Read(frame);  // page 2 in view
    TargetDatabase db = ReadDatabase(folder_.root() / "Book.xml");
    Detector detector;
    detector.Add(db);
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    const auto found = detector.Detect(gray);
    ASSERT_TRUE(found);
    FrameTracker follower;
    // The follower starts from the very picture the detection was made in, since the found corners
    // are only true there. From here on the detector is not called again.
    follower.Start(gray, *found, detector.target(found->target));
    for (int i = 13; i < 20; ++i) {
        camera->Read(frame);
        cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
        const auto followed = follower.Track(gray);
        ASSERT_TRUE(followed) << "frame " << i;
        EXPECT_LT(cv::norm(followed->corners[2] - camera->truth().corners[2]), 3.0) << "frame " << i;
    }
    for (int i = 20; i < 23; ++i) {
        ASSERT_TRUE(camera->Read(frame));  // only the desk
        cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
        // The single results do not matter here, only that the follower has given up by the end of
        // the three frames.
        follower.Track(gray);
    }
    EXPECT_FALSE(follower.tracking());
}

}  // namespace
}  // namespace lp::vision

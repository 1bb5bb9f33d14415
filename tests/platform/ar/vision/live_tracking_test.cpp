// The vision tracker's live loop: the camera read on a thread of its own and the search on
// another, each taking the newest picture, and what the search finds carried on to the current
// frame. The test holds both the camera (its pictures come when let through) and the search
// (it runs when let go), so the frames here are the same however fast the machine is.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/ar/camera/held_camera.h"
#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"
#include "platform/ar/vision/vision_tracker.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

using test::kPatience;

// Holds each search until the test lets it go, so the test says how long a search takes.
class SearchGate {
public:
    PageSearch::Hook Hook() {
        return [this](int64_t frame) { Hold(frame); };
    }
    // The frame of the search now held; -1 when none comes within a long while.
    int64_t WaitForSearch() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kPatience, [&] { return frames_.size() > released_; })) return -1;
        return frames_[released_];
    }
    // The held search runs.
    void Go() {
        {
            std::lock_guard lock(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }
    // Every search runs, now and later.
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Holds the searches to come again.
    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
        released_ = frames_.size();
    }
    // The frames searched, in turn.
    std::vector<int64_t> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    void Hold(int64_t frame) {
        std::unique_lock lock(mutex_);
        frames_.push_back(frame);
        const size_t index = frames_.size() - 1;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_ || released_ > index; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int64_t> frames_;
    size_t released_ = 0;
    bool open_ = false;
};

constexpr double kFps = 10;
constexpr float kPageWidthM = 0.21f;

// Two pages of a made-up book and their tracker data; a tracker looking at them through a held
// virtual camera, and a twin of that camera that tells the truth of any frame.
class LiveTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        pages_ = GenerateBookPages(2, 11, 420, 594);
        TargetDatabase db;
        db.name = "Book";
        for (int i = 0; i < 2; ++i) db.targets.push_back(BuildTarget(pages_[size_t(i)], "page" + std::to_string(i + 1), kPageWidthM));
        MarkSharedFeatures(db);
        WriteDatabase(db, folder_.root());
    }
    void TearDown() override {
        LetAllThrough();
        tracker_.reset();
    }

    // A runtime whose frames wait for the camera and the search (runs at a fixed frame time)
    // or not (the player's).
    void UseRuntime(bool deterministic) {
        runtime_.reset();
        runtime_.emplace(RuntimeOptions{folder_.root(), folder_.data(), 1, false, deterministic});
    }

    std::vector<VirtualPage> Book() const { return {{pages_[0], kPageWidthM}, {pages_[1], kPageWidthM}}; }
    // Both pages side by side, as a book lies open.
    std::vector<VirtualPage> Spread() const {
        cv::Mat both;
        cv::hconcat(pages_[0], pages_[1], both);
        return {{both, 2 * kPageWidthM}};
    }

    std::unique_ptr<VisionTracker> MakeTracker(std::unique_ptr<FrameSource> camera, ar::TrackingOption option) {
        auto tracker = std::make_unique<VisionTracker>(std::move(camera));
        EXPECT_TRUE(tracker->LoadData({(folder_.root() / "Book.xml").string()}));
        tracker->SetTrackingOption(option);
        return tracker;
    }

    // The tracker on a held camera along `path`, its searches held by gate_, started.
    VisionTracker& Track(const std::vector<PathKey>& path, ar::TrackingOption option = ar::TrackingOption::Normal,
                         std::optional<std::vector<VirtualPage>> pages = std::nullopt) {
        if (!pages) pages = Book();
        const VirtualCameraOptions options{.fps = kFps};
        twin_ = std::make_unique<VirtualCamera>(*pages, path, options);
        EXPECT_TRUE(twin_->Open(nullptr));
        shutter_ = std::make_shared<test::Shutter>();
        tracker_ = MakeTracker(std::make_unique<test::HeldCamera>(std::make_unique<VirtualCamera>(*pages, path, options), shutter_),
                               option);
        tracker_->SetSearchHook(gate_.Hook());
        tracker_->StartCamera();
        return *tracker_;
    }

    void LetAllThrough() {
        if (shutter_) shutter_->Open();
        gate_.Open();
    }

    // Updates until `done`; false (and a failure) when that does not happen within a long while.
    bool UpdateUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            EXPECT_TRUE(tracker_->Update(state_, true));
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "gave up waiting, at frame " << tracker_->frameNumber();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Lets the camera's pictures through up to `frame` and updates until it is the one shown.
    bool ShowUpTo(int64_t frame) {
        shutter_->LetThrough(frame + 1);
        return UpdateUntil([&] { return tracker_->frameNumber() >= frame; });
    }

    // Metres from the reported page to where the page point `onPage` (page metres from its
    // centre, x to the right) truly is in `frame`.
    double Miss(const ar::TrackedTarget& found, int64_t frame, Vector3 onPage = {}) {
        const Vector3 truth = twin_->TruthAt(static_cast<int>(frame)).pose.MultiplyPoint3x4(onPage);
        return Vector3::Distance(found.pose.GetPosition(), truth);
    }
    double Moved(int64_t from, int64_t to) {
        return Vector3::Distance(twin_->TruthAt(static_cast<int>(from)).pose.GetPosition(),
                                 twin_->TruthAt(static_cast<int>(to)).pose.GetPosition());
    }

    size_t Logged(LogLevel level, const std::string& text) {
        size_t n = 0;
        for (const LogLine& line : runtime_->log().Lines()) n += line.level == level && line.text.find(text) != std::string::npos;
        return n;
    }

    lp::test::TempContent folder_;
    std::optional<Runtime> runtime_;
    std::vector<cv::Mat> pages_;
    SearchGate gate_;
    std::shared_ptr<test::Shutter> shutter_;
    std::unique_ptr<VirtualCamera> twin_;
    std::unique_ptr<VisionTracker> tracker_;
    ar::TrackingState state_;
};

// Page 1 in view all along, the camera sliding over it.
std::vector<PathKey> Slide() {
    return {{.time = 0, .page = 0, .distance = 0.4, .tilt = 10, .aim = {0.3f, 0.5f}},
            {.time = 2, .page = 0, .distance = 0.4, .tilt = 10, .aim = {0.7f, 0.5f}},
            {.time = 4, .page = 0, .distance = 0.4, .tilt = 10, .aim = {0.7f, 0.5f}}};
}

TEST_F(LiveTrackingTest, ThePictureGoesOnWhileTheSearchIsBusyAndWhatItFindsIsCarriedToTheCurrentFrame) {
    UseRuntime(false);
    VisionTracker& tracker = Track(Slide());
    ASSERT_TRUE(ShowUpTo(0));
    ASSERT_EQ(gate_.WaitForSearch(), 0);
    for (int64_t frame = 1; frame <= 8; ++frame) {
        ASSERT_TRUE(ShowUpTo(frame));
        EXPECT_TRUE(state_.frame) << "frame " << frame;
        EXPECT_EQ(state_.result.count(), 0u) << "the search of frame 0 is not done, at frame " << frame;
    }
    // The camera's next picture has not come: the frame does not wait for it.
    EXPECT_TRUE(tracker.Update(state_, true));
    EXPECT_EQ(tracker.frameNumber(), 8);

    gate_.Go();
    ASSERT_TRUE(UpdateUntil([&] { return tracker.searchedFrame() == 0; }));
    ASSERT_EQ(state_.result.count(), 1u);
    EXPECT_EQ(state_.result[0].name, "page1");
    ASSERT_GT(Moved(0, 8), 0.03) << "the page moved while it was looked for";
    EXPECT_LT(Miss(state_.result[0], 8), 0.01) << "where it is now, not where it was found";
    for (int64_t frame = 9; frame <= 14; ++frame) {
        ASSERT_TRUE(ShowUpTo(frame));
        ASSERT_EQ(state_.result.count(), 1u) << "frame " << frame;
        EXPECT_LT(Miss(state_.result[0], frame), 0.01) << "followed, frame " << frame;
    }
    EXPECT_EQ(gate_.frames(), std::vector<int64_t>{0}) << "no search while the page is followed";
}

// Each search here takes three frames: the one under way when the page comes has not seen it,
// the next is of the newest picture, so the page is reported within two searches of coming.
TEST_F(LiveTrackingTest, APageComingIntoViewIsReportedWithinTwoSearchesOfIt) {
    constexpr int64_t kSearchFrames = 3;
    UseRuntime(false);
    const std::vector<PathKey> path{{.time = 0, .page = -1, .distance = 0.4},
                                    {.time = 0.95, .page = -1, .distance = 0.4},
                                    {.time = 1.0, .page = 1, .distance = 0.38, .tilt = 5},
                                    {.time = 3, .page = 1, .distance = 0.38, .tilt = 5}};
    VisionTracker& tracker = Track(path);
    int64_t firstInView = 0;
    while (!twin_->TruthAt(static_cast<int>(firstInView)).visible) ++firstInView;

    int64_t reported = -1;
    ASSERT_TRUE(ShowUpTo(0));
    int64_t searching = gate_.WaitForSearch();
    for (int64_t frame = 1; frame < 30 && reported < 0; ++frame) {
        ASSERT_TRUE(ShowUpTo(frame));
        if (frame < searching + kSearchFrames) {
            EXPECT_EQ(state_.result.count(), 0u) << "frame " << frame;
            continue;
        }
        gate_.Go();
        ASSERT_TRUE(UpdateUntil([&] { return tracker.searchedFrame() == searching; }));
        if (state_.result.count() > 0) reported = frame;
        else searching = gate_.WaitForSearch();
    }
    ASSERT_GE(reported, 0) << "never reported";
    EXPECT_EQ(state_.result[0].name, "page2");
    EXPECT_GE(reported, firstInView + kSearchFrames);
    EXPECT_LE(reported, firstInView + 2 * kSearchFrames - 1);
    EXPECT_LT(Miss(state_.result[0], reported), 0.01);
    // Each search took the picture of the frame the one before it answered in: none queued.
    const std::vector<int64_t> searched = gate_.frames();
    for (size_t i = 1; i < searched.size(); ++i) EXPECT_EQ(searched[i], searched[i - 1] + kSearchFrames) << "search " << i;
}

TEST_F(LiveTrackingTest, MultiTargetFollowsEveryPageFoundAndLooksOnForMore) {
    UseRuntime(false);
    const std::vector<PathKey> path{{.time = 0, .page = 0, .distance = 0.45, .tilt = 5, .aim = {0.4f, 0.5f}},
                                    {.time = 1, .page = 0, .distance = 0.45, .tilt = 5, .aim = {0.6f, 0.5f}},
                                    {.time = 2, .page = 0, .distance = 0.45, .tilt = 5, .aim = {0.6f, 0.5f}}};
    VisionTracker& tracker = Track(path, ar::TrackingOption::MultiTarget, Spread());
    ASSERT_TRUE(ShowUpTo(0));
    ASSERT_EQ(gate_.WaitForSearch(), 0);
    ASSERT_TRUE(ShowUpTo(4));
    gate_.Go();
    ASSERT_TRUE(UpdateUntil([&] { return tracker.searchedFrame() == 0; }));
    ASSERT_GT(Moved(0, 4), 0.03);
    // Each page's centre, a page width apart on the spread.
    const auto check = [&](int64_t frame) {
        ASSERT_EQ(state_.result.count(), 2u) << "frame " << frame;
        for (size_t i = 0; i < 2; ++i) {
            const ar::TrackedTarget& page = state_.result[i];
            const float x = (page.name == "page1" ? -0.5f : 0.5f) * kPageWidthM;
            EXPECT_LT(Miss(page, frame, {x, 0, 0}), 0.01) << page.name << ", frame " << frame;
        }
        EXPECT_NE(state_.result[0].name, state_.result[1].name);
    };
    check(4);
    // It looks on beside the following, for pages other than those it has.
    ASSERT_EQ(gate_.WaitForSearch(), 4);
    gate_.Go();
    ASSERT_TRUE(UpdateUntil([&] { return tracker.searchedFrame() == 4; }));
    check(4);
    gate_.Open();
    for (int64_t frame = 5; frame <= 10; ++frame) {
        ASSERT_TRUE(ShowUpTo(frame));
        check(frame);
    }
}

// Each way of stopping, while the search is at work on a frame that shows the page and the
// camera is in the middle of a read.
TEST_F(LiveTrackingTest, StoppingJoinsTheThreadsAndNothingTheyWereAtIsReportedAfter) {
    UseRuntime(false);
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<VisionTracker>&)> stop;
    };
    const Case cases[] = {
        {"StopCamera", [](std::unique_ptr<VisionTracker>& t) { t->StopCamera(); }},
        {"Release", [](std::unique_ptr<VisionTracker>& t) { t->Release(); }},
        {"destroying the tracker", [](std::unique_ptr<VisionTracker>& t) { t.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gate_.Close();
        Track(Slide());
        ASSERT_TRUE(ShowUpTo(0));
        ASSERT_EQ(gate_.WaitForSearch(), 0);
        ASSERT_TRUE(ShowUpTo(2));
        ASSERT_TRUE(shutter_->WaitForAsking(3));
        LetAllThrough();
        c.stop(tracker_);
        const size_t searches = gate_.frames().size();
        EXPECT_TRUE(shutter_->closed());
        EXPECT_EQ(shutter_->readsAfterClose(), 0);
        if (!tracker_) continue;
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(tracker_->Update(state_, true));
            EXPECT_EQ(state_.result.count(), 0u);
        }
        EXPECT_EQ(gate_.frames().size(), searches) << "no search after the stop";
        if (std::string(c.what) != "StopCamera") continue;
        // Started again, its frames count from 0 again: what the stopped search found in its
        // frame 0 must not be taken for this frame 0's.
        gate_.Close();
        shutter_->Reset();
        tracker_->StartCamera();
        ASSERT_TRUE(ShowUpTo(0));
        ASSERT_EQ(gate_.WaitForSearch(), 0);
        for (int64_t frame = 1; frame <= 3; ++frame) {
            ASSERT_TRUE(ShowUpTo(frame));
            EXPECT_EQ(state_.result.count(), 0u) << "frame " << frame;
        }
        LetAllThrough();
    }
}

// Runs at a fixed frame time see every picture and wait for each one's search: a search that
// takes longer here or there changes nothing.
TEST_F(LiveTrackingTest, DeterministicRunsRepeatExactlyHoweverLongTheSearchesTake) {
    UseRuntime(true);
    const std::vector<PathKey> path{{.time = 0, .page = -1, .distance = 0.45},
                                    {.time = 0.5, .page = 0, .distance = 0.45, .tilt = 10, .aim = {0.4f, 0.5f}},
                                    {.time = 2, .page = 0, .distance = 0.4, .tilt = 25, .heading = 30, .aim = {0.6f, 0.5f}},
                                    {.time = 2.01, .page = -1},
                                    {.time = 2.5, .page = -1}};
    struct Case {
        const char* what;
        ar::TrackingOption option;
        std::vector<VirtualPage> pages;
    };
    const Case cases[] = {
        {"normal", ar::TrackingOption::Normal, Book()},
        {"extended", ar::TrackingOption::Extended, Book()},
        {"multi-target", ar::TrackingOption::MultiTarget, Spread()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = [&](PageSearch::Hook hook) {
            auto tracker = MakeTracker(std::make_unique<VirtualCamera>(c.pages, path, VirtualCameraOptions{.fps = kFps}), c.option);
            tracker->SetSearchHook(std::move(hook));
            tracker->StartCamera();
            std::vector<std::vector<float>> seen;
            ar::TrackingState state;
            for (int frame = 0; frame < 26; ++frame) {
                EXPECT_TRUE(tracker->Update(state, true));
                EXPECT_EQ(tracker->frameNumber(), frame);
                std::vector<float>& pages = seen.emplace_back();
                for (size_t i = 0; i < state.result.count(); ++i) {
                    pages.push_back(state.result[i].name == "page1" ? 1.f : 2.f);
                    pages.insert(pages.end(), state.result[i].pose.m, state.result[i].pose.m + 16);
                }
            }
            return seen;
        };
        const auto first = run({});
        const auto slow = run([](int64_t frame) { std::this_thread::sleep_for(std::chrono::milliseconds(frame % 4 * 15)); });
        EXPECT_EQ(first, slow);
        size_t seenPages = 0;
        for (const auto& frame : first) seenPages = std::max(seenPages, frame.size() / 17);
        EXPECT_EQ(seenPages, c.option == ar::TrackingOption::MultiTarget ? 2u : 1u) << "pages seen at once";
    }
}

// A camera that stops giving pictures (unplugged, or a recording at its end) is reported once a
// start, not once a frame.
TEST_F(LiveTrackingTest, ACameraThatStopsDeliveringIsReportedOnceAStart) {
    for (const bool deterministic : {true, false}) {
        SCOPED_TRACE(deterministic ? "deterministic" : "live");
        UseRuntime(deterministic);
        const std::vector<PathKey> path{{.time = 0, .page = -1}, {.time = 0.4, .page = -1}};  // 5 frames
        tracker_ = MakeTracker(std::make_unique<VirtualCamera>(Book(), path, VirtualCameraOptions{.fps = kFps}),
                               ar::TrackingOption::Normal);
        for (size_t start = 1; start <= 2; ++start) {
            tracker_->StartCamera();
            const std::string gone = "stopped delivering pictures";
            ASSERT_TRUE(UpdateUntil([&] { return Logged(LogLevel::Warning, gone) == start; }));
            for (int i = 0; i < 10; ++i) tracker_->Update(state_, true);
            EXPECT_EQ(Logged(LogLevel::Warning, gone), start);
            EXPECT_EQ(tracker_->frameNumber(), 4);
            tracker_->StopCamera();
        }
        tracker_.reset();
    }
}

}  // namespace
}  // namespace lp::vision

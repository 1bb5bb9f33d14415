/*
 * Runs the tracker against a scripted backend, so each test decides what a frame holds and can
 * count the calls that get through to the backend. A test sets up the script, starts what it
 * needs, advances the runtime by a step, and then reads the tracker's answer for that frame. Other
 * tests cover queued data files, extraction through a routine, and the behaviours that control the
 * camera and show its picture.
 */
#include "platform/ar/tracker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/ar/camera_background.h"
#include "platform/ar/camera_control.h"
#include "platform/ar/scripted_tracker.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/runtime.h"
#include "platform/routine/routine_scheduler.h"
#include "support/temp_content.h"

namespace lp::ar {
namespace {

constexpr double kDt = 1.0 / 60;

// Members are built in this order: the runtime takes its folders from content, and the scripted
// backend is installed before the tracker is fetched.
class TrackerTest : public ::testing::Test {
protected:
    test::TempContent content;
    Runtime runtime{RuntimeOptions{content.root(), content.data(), 1, false, true}};
    ScriptedTracker& scripted = ScriptedTracker::Install();
    Tracker& tracker = Tracker::Get();
};

TEST_F(TrackerTest, ReportsTargetsOnlyWhileTrackerAndCameraRun) {
    // The target is scripted before anything starts, so the empty first result can only come from
    // the tracker and camera not running. The state itself is still there, just without targets.
    scripted.Track("page", ScriptedTracker::HeadOn(Vector3::zero, 0.5f));
    runtime.Step(kDt);
    ASSERT_NE(tracker.UpdateTrackingState(), nullptr);
    EXPECT_EQ(tracker.UpdateTrackingState()->result.FirstTracked(), nullptr);
    tracker.StartTracker(TrackerType::Image);
    tracker.StartCamera();
    runtime.Step(kDt);
    const TrackedTarget* first = Tracker::GetTrackingResult(*tracker.UpdateTrackingState()).FirstTracked();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "page");
    EXPECT_EQ(first->id, "page");
}

TEST_F(TrackerTest, AskingTwiceInAFrameGivesTheSameAnswer) {
    tracker.StartTracker(TrackerType::Image);
    tracker.StartCamera();
    // Only one frame goes without a state. If the second question in that frame polled the backend
    // anew, it could use up the script and get a different answer.
    scripted.NoTrackingState(1);
    runtime.Step(kDt);
    EXPECT_EQ(tracker.UpdateTrackingState(), nullptr);
    EXPECT_EQ(tracker.UpdateTrackingState(), nullptr);
    runtime.Step(kDt);
    EXPECT_NE(tracker.UpdateTrackingState(), nullptr);
}

TEST_F(TrackerTest, StartsAndStopsAreIdempotentAndOnlyTheImageTrackerStarts) {
    EXPECT_FALSE(tracker.StartTracker(static_cast<TrackerType>(1)));
    tracker.StartTracker(TrackerType::Image);
    tracker.StartTracker(TrackerType::Image);
    tracker.StopTracker();
    tracker.StopTracker();
    // One start in the count also shows that the refused tracker type never reached the backend.
    EXPECT_EQ(scripted.counts().trackerStarts, 1);
    EXPECT_EQ(scripted.counts().trackerStops, 1);

    auto* control = runtime.CreateGameObject("Camera")->AddComponent<CameraControlBehaviour>();
    // Stopping a camera that was never started must not reach the backend, hence zero stops below.
    control->StopCamera();
    control->StartCamera();
    control->StartCamera();
    EXPECT_TRUE(control->cameraStarted());
    EXPECT_EQ(scripted.counts().cameraStarts, 1);
    EXPECT_EQ(scripted.counts().cameraStops, 0);
}

TEST_F(TrackerTest, ZoomStaysBetweenNoneAndTheBackendsMaximum) {
    scripted.SetMaxZoom(3.f);
    EXPECT_EQ(tracker.maxZoom(), 3.f);
    // NAN fails every comparison, so a plain clamp would let it through; it has to end as no zoom.
    for (const auto& [asked, got] : {std::pair{-1.f, 0.f}, {2.f, 2.f}, {7.f, 3.f}, {NAN, 0.f}}) {
        tracker.SetZoom(asked);
        EXPECT_EQ(tracker.zoom(), got) << asked;
    }
}

TEST_F(TrackerTest, QueuedDataLoadsOnceAndPackagedNamesResolveInTheContent) {
    tracker.AddTrackerData("tracker/Book.xml", true);
    tracker.AddTrackerData("/abs/Other.xml", false);
    tracker.LoadTrackerData();
    // The first load empties the queue, so this one sends nothing and the backend sees a single
    // batch, in the order added.
    tracker.LoadTrackerData();
    ASSERT_EQ(scripted.loads().size(), 1u);
    EXPECT_EQ(scripted.loads()[0], (std::vector<std::string>{(content.root() / "tracker/Book.xml").string(), "/abs/Other.xml"}));
}

TEST_F(TrackerTest, ExtractingCopiesIntoStorageInALaterFrame) {
    content.Write("tracker/Book.dat", "features");
    std::string stored;
    RoutineScheduler::Get().Run(tracker.ExtractPackagedAsset("tracker/Book.dat", [&](const std::string& path) { stored = path; }));
    // Running the routine does not finish it at once; the callback comes with the next step.
    EXPECT_TRUE(stored.empty());
    runtime.Step(kDt);
    EXPECT_EQ(stored, (content.data() / "tracker/Book.dat").string());
    std::ifstream in(stored);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "features");

    bool called = false;
    // A path leading out of the content and a missing file both end without the callback.
    RoutineScheduler::Get().Run(tracker.ExtractPackagedAsset("../outside.dat", [&](const std::string&) { called = true; }));
    RoutineScheduler::Get().Run(tracker.ExtractPackagedAsset("tracker/missing.dat", [&](const std::string&) { called = true; }));
    runtime.Step(kDt);
    EXPECT_FALSE(called);
}

TEST_F(TrackerTest, TheCameraBackgroundShowsEachFramesPicture) {
    auto* background = runtime.CreateGameObject("Background")->AddComponent<CameraBackgroundBehaviour>();
    TrackingState state;
    background->UpdateCameraBackground(state);
    EXPECT_EQ(background->framesShown(), 0u) << "a frame without pixels leaves the picture";
    state.frame = Texture::Create(4, 2);
    // Index 5 lies in the second row of a picture four wide, so the check reaches past the first
    // row.
    state.frame->pixels()[5] = Color32{10, 20, 30, 255};
    background->UpdateCameraBackground(state);
    ASSERT_EQ(background->texture()->width(), 4);
    EXPECT_EQ(background->texture()->pixels()[5].g, 20);
    EXPECT_EQ(background->framesShown(), 1u);
}

}  // namespace
}  // namespace lp::ar

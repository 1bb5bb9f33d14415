/*
 * Runs ImageTargetManager against a scripted tracker, checking which pages it registers, what data
 * it loads, and how sightings become found and lost events, page poses and camera moves. Load
 * writes a scene with one camera and the given pages, installs the tracker, loads the scene and
 * steps once. A test then sets what the tracker sees, and the next Step lets the manager act on
 * it. Watch appends events to one string, so their order is checked along with their number; other
 * results are read from the tracker's counts and the log.
 */
#include "app/ar/image_target_manager.h"

#include <gtest/gtest.h>

#include "app/ar/extended_trackable_event_handler.h"
#include "platform/ar/runtime_permissions.h"
#include "platform/ar/scripted_tracker.h"
#include "platform/ar/tracker.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "support/temp_content.h"

namespace lp {
namespace {

constexpr double kDt = 1.0 / 60;

// A camera with the manager, and pages whose target names and data files a test chooses.
class TrackingScene : public ::testing::Test {
protected:
    struct Page {
        const char* object;
        const char* targetName;
        const char* dataFile;
        // With 0 the data file is looked for under the content root; the registration test uses 1
        // for an absolute path, which reaches the tracker unchanged.
        int storageType = 0;
    };

    // Needs at least one page, because the page list follows a fixed comma in the scene's JSON.
    // Names and paths are pasted in without escaping, so they can't hold quotes or backslashes.
    void Load(std::initializer_list<Page> pages, bool withBackground = true) {
        std::string objects;
        for (const Page& page : pages) {
            objects += std::string(objects.empty() ? "" : ",") + R"({ "name": ")" + page.object +
                       R"(", "components": [ { "type": "ExtendedTrackableEventHandler", "targetName": ")" + page.targetName +
                       R"(", "dataFile": ")" + page.dataFile + R"(", "storageType": )" + std::to_string(page.storageType) + " } ] }";
        }
        const std::string background = withBackground ? R"(, { "type": "CameraBackgroundBehaviour" })" : "";
        content_.Scene("AR", R"({ "name": "AR", "objects": [
            { "name": "ARCamera", "tag": "MainCamera", "components": [ { "type": "Camera" }, { "type": "ImageTargetManager" })" +
                                 background + " ] }, " + objects + " ] }");
        runtime_ = std::make_unique<Runtime>(RuntimeOptions{content_.root(), content_.data(), 1, false, true});
        // Installed before the scene loads, so that the manager's first start and first loads
        // already go to this tracker and are counted.
        tracker_ = &ar::ScriptedTracker::Install();
        runtime_->scenes().LoadSceneNow("AR");
        runtime_->Step(kDt);
        manager_ = runtime_->FindObjectOfType<ImageTargetManager>();
        // A failed assertion returns from Load alone; the calling test would carry on with a null
        // manager.
        ASSERT_NE(manager_, nullptr);
    }

    // Counts found and lost events of a page, in order, as "+A" and "-A".
    void Watch(const char* object) {
        auto* handler = GameObject::Find(object)->GetComponent<ExtendedTrackableEventHandler>();
        std::string name = object;  // not const: a handler must move without throwing
        handler->TrackingFound.Subscribe([this, name] { events_ += "+" + name + " "; });
        handler->TrackingLost.Subscribe([this, name] { events_ += "-" + name + " "; });
    }

    size_t LinesContaining(const std::string& text) const {
        size_t n = 0;
        // Adds one for a line that holds the text, however often the text occurs in it.
        for (const LogLine& line : runtime_->log().Lines()) n += line.text.find(text) != std::string::npos;
        return n;
    }

    test::TempContent content_;
    std::unique_ptr<Runtime> runtime_;
    ar::ScriptedTracker* tracker_ = nullptr;
    ImageTargetManager* manager_ = nullptr;
    std::string events_;
};

TEST_F(TrackingScene, RegistersNamedPagesAndLoadsEachOnesDataOnce) {
    // Five pages give four registrations: the name made of blanks is dropped, while a page without
    // a data file is still registered.
    Load({{"A", "page-a", "tracker/Book.xml"},
          {"B", "page-b", "tracker/Book.xml"},
          {"Blank", "  ", "tracker/Other.xml"},
          {"NoData", "page-c", ""},
          {"Absolute", "page-d", "/srv/books/Extra.xml", 1}});
    std::vector<std::string> names;
    for (const auto& [name, behaviour] : manager_->imageTrackablesMap()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"page-a", "page-b", "page-c", "page-d"}));
    const std::string packaged = content_.root().string() + "/tracker/Book.xml";
    // A and B share a file but each asks for it, so the packaged path appears twice. Blank's file
    // is missing because the page was dropped, and NoData adds no load.
    EXPECT_EQ(tracker_->loads(), (std::vector<std::vector<std::string>>{{packaged}, {packaged}, {"/srv/books/Extra.xml"}}));
    EXPECT_EQ(tracker_->counts().trackerStarts, 1);
    EXPECT_EQ(tracker_->counts().cameraStarts, 1);
    EXPECT_EQ(LinesContaining("Trackable add: "), 4u);
    EXPECT_EQ(LinesContaining("We have all the permissions!"), 1u);
}

TEST_F(TrackingScene, APackagedDataFileOutsideTheContentIsRefused) {
    // The path keeps storage type 0, so it is taken relative to the content root and climbs out of
    // it. The refusal comes before the tracker is asked to load anything.
    Load({{"A", "page-a", "../../etc/passwd"}});
    EXPECT_TRUE(tracker_->loads().empty());
    EXPECT_EQ(LinesContaining("is not a packaged asset"), 1u);
}

TEST_F(TrackingScene, TwoPagesWithOneNameKeepTheFirstAndWarnNamingBoth) {
    Load({{"First", "page-a", ""}, {"Second", "page-a", ""}});
    // An assertion rather than an expectation, since the next line indexes the first entry.
    ASSERT_EQ(manager_->imageTrackablesMap().size(), 1u);
    EXPECT_EQ(manager_->imageTrackablesMap()[0].second->gameObject()->name, "First");
    EXPECT_EQ(LinesContaining("Two image targets are named \"page-a\": keeping First, ignoring Second"), 1u);
}

TEST_F(TrackingScene, RoutesFoundAndLostWithAtMostOneCurrentPage) {
    Load({{"A", "page-a", ""}, {"B", "page-b", ""}});
    Watch("A");
    Watch("B");
    // Both pages are shown at the same pose, so the name is the one thing that changes at the
    // switch.
    const Matrix4x4 camera = ar::ScriptedTracker::HeadOn(Vector3::zero, 0.5f);
    tracker_->Track("page-a", camera);
    // Ten frames of the same sighting must give one found event, not ten.
    for (int i = 0; i < 10; ++i) runtime_->Step(kDt);
    EXPECT_EQ(events_, "+A ");
    tracker_->Track("page-b", camera);
    runtime_->Step(kDt);
    // The switch takes a single step and reports the loss of A before the find of B, so two pages
    // are never current together.
    EXPECT_EQ(events_, "+A -A +B ");
    // Frames without a tracking state are not a loss: B stays current and no event fires through
    // all three.
    tracker_->NoTrackingState(3);
    for (int i = 0; i < 3; ++i) runtime_->Step(kDt);
    EXPECT_EQ(events_, "+A -A +B ");
    EXPECT_EQ(manager_->currentlyTargeted()->targetName, "page-b");
    tracker_->TrackNothing();
    runtime_->Step(kDt);
    // The second empty frame shows that the loss is not reported again.
    runtime_->Step(kDt);
    EXPECT_EQ(events_, "+A -A +B -B ");
    EXPECT_EQ(manager_->currentlyTargeted(), nullptr);
}

TEST_F(TrackingScene, ANameNoPageCarriesCountsAsNothingTracked) {
    Load({{"A", "page-a", ""}});
    Watch("A");
    tracker_->Track("page-a", ar::ScriptedTracker::HeadOn(Vector3::zero, 0.5f));
    runtime_->Step(kDt);
    tracker_->Track("stranger", ar::ScriptedTracker::HeadOn(Vector3::zero, 0.5f));
    // The first of these frames loses A; the other four must add neither events nor log lines.
    for (int i = 0; i < 5; ++i) runtime_->Step(kDt);
    EXPECT_EQ(events_, "+A -A ");
    EXPECT_EQ(manager_->currentlyTargeted(), nullptr);
    EXPECT_EQ(LinesContaining("trackable = stranger"), 1u) << "reported once, not every frame";
}

TEST_F(TrackingScene, APageStraightAheadIsPlacedAtItsPoseAndTheCameraFollowsIt) {
    Load({{"A", "page-a", ""}});
    // The camera 0.4 above the page's centre, looking down at it, the page's top up.
    tracker_->Track("page-a", ar::ScriptedTracker::HeadOn(Vector3::zero, 0.4f));
    runtime_->Step(kDt);
    Transform* page = GameObject::Find("A")->transform();
    // In camera space the page lies 0.4 ahead, facing the camera, its top pointing up.
    const Matrix4x4 expected{{1, 0, 0, 0, /**/ 0, 0, -1, 0, /**/ 0, 1, 0, 0, /**/ 0, 0, 0.4f, 1}};
    // The matrix lists its columns in turn. The page's x axis stays x, its y axis, which faces the
    // camera, becomes -z, its z axis, the top, becomes +y, and the last group puts the centre at z
    // = 0.4.
    EXPECT_TRUE(ApproxEqual(page->localToWorldMatrix(), expected, 1e-5f)) << page->localToWorldMatrix();
    // The first sighting moves the page and leaves the camera at the origin, which makes later
    // camera positions easy to work out.
    EXPECT_TRUE(ApproxEqual(Camera::main()->transform()->localToWorldMatrix(), Matrix4x4::identity, 1e-5f));

    // The child steps back: the page stays put and the camera moves away from it.
    tracker_->Track("page-a", ar::ScriptedTracker::HeadOn(Vector3::zero, 1.0f));
    runtime_->Step(kDt);
    EXPECT_TRUE(ApproxEqual(page->localToWorldMatrix(), expected, 1e-5f));
    const Vector3 cameraAt = Camera::main()->transform()->position();
    // The page stays at z = 0.4 and the camera is now 1.0 from it, so the camera stands at 0.4 -
    // 1.0 = -0.6.
    EXPECT_NEAR(cameraAt.z, -0.6f, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(cameraAt, page->position()), 1.0f, 1e-5f);
}

TEST_F(TrackingScene, PauseAndResumeRestartCameraAndTrackerWithoutReloading) {
    Load({{"A", "page-a", "tracker/Book.xml"}});
    runtime_->SetPaused(true);
    runtime_->SetPaused(false);
    manager_->OnApplicationPause(false);  // a second resume
    const auto& counts = tracker_->counts();
    // Load gave one start of each. The pause adds one stop and the first resume a second start;
    // the second resume finds both running and must not add a third.
    EXPECT_EQ(counts.trackerStops, 1);
    EXPECT_EQ(counts.cameraStops, 1);
    EXPECT_EQ(counts.trackerStarts, 2);
    EXPECT_EQ(counts.cameraStarts, 2);
    EXPECT_EQ(tracker_->loads().size(), 1u);
}

TEST_F(TrackingScene, DestructionResetsTheOptionAndReleasesTrackerAndCamera) {
    Load({{"A", "page-a", ""}});
    // Moves the option away from Normal first, so that the reset on destruction can be seen.
    manager_->SetExtendedMode();
    EXPECT_EQ(tracker_->option(), ar::TrackingOption::Extended);
    // The manager goes with its object, so from here on just the tracker is read.
    runtime_->DestroyImmediate(manager_->gameObject());
    EXPECT_EQ(tracker_->option(), ar::TrackingOption::Normal);
    EXPECT_EQ(tracker_->counts().trackerStops, 1);
    EXPECT_EQ(tracker_->counts().releases, 1);
    EXPECT_EQ(tracker_->counts().cameraStops, 1);
}

TEST_F(TrackingScene, DeniedPermissionsAndAMissingBackgroundAreOnlyLogged) {
    content_.Scene("Empty", R"({ "name": "Empty", "objects": [] })");
    // Built by hand instead of through Load, because the denied answer has to be set after the
    // runtime exists and before the manager's first frame.
    Runtime runtime(RuntimeOptions{content_.root(), content_.data(), 1, false, true});
    ar::RuntimePermissions::Get().SetAnswer("android.permission.CAMERA", ar::PermissionResult::Denied);
    auto& tracker = ar::ScriptedTracker::Install();
    runtime.scenes().LoadSceneNow("Empty");
    // The object gets no CameraBackgroundBehaviour, which is what brings out the second message.
    runtime.CreateGameObject("ARCamera")->AddComponent<ImageTargetManager>();
    runtime.Step(kDt);
    size_t denied = 0, noBackground = 0;
    for (const LogLine& line : runtime.log().Lines()) {
        denied += line.text == "Some permission(s) are not granted...";
        noBackground += line.level == LogLevel::Error && line.text == "Can't find CameraBackgroundBehaviour.";
    }
    EXPECT_EQ(denied, 1u);
    EXPECT_EQ(noBackground, 1u);
    EXPECT_EQ(tracker.counts().cameraStarts, 1) << "the camera starts all the same";
}

}  // namespace
}  // namespace lp

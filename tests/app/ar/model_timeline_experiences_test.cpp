// The model, science, colouring, timeline and intro page experiences: one model out at a time,
// the presenter handed its director even from an inactive object, a colouring page that a reset
// leaves off, a timeline that resets the page once it ends (and runs nothing when the page is
// lost), intro objects hidden at once and again a frame later.
#include <gtest/gtest.h>

#include "app/ar/experiences/coloring_experience.h"
#include "app/ar/experiences/intro_experience.h"
#include "item_doubles.h"
#include "page_builder.h"
#include "platform/tween/tweens.h"

namespace lp {
namespace {

using test::GazeTestScene;
using test::OutlineShown;
using test::PageBuilder;

// Shared ground for the page tests: a runtime, the gaze scene that tells whether the reticle
// shows, and a builder for the page. A test adds its experience and items first and calls
// build.Wake() last, because the page stays inactive until then and its components must find
// everything in place.
class ModelAndTimelinePages : public ::testing::Test {
protected:
    // Steps whole frames until the time is covered. The 1e-9 keeps the rounding of the summed
    // frame times from adding one frame too many when seconds is a multiple of the frame.
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += GazeTestScene::kFrame) runtime.Step(GazeTestScene::kFrame);
    }
    // An asset with nothing but a length, enough for a director to play and reach an end.
    std::shared_ptr<TimelineAsset> Timeline(double seconds) {
        auto timeline = std::make_shared<TimelineAsset>();
        timeline->duration = seconds;
        return timeline;
    }

    // Declared first because scene and build are both constructed from it; members are destroyed
    // in reverse order, so it also outlives them.
    Runtime runtime;
    GazeTestScene scene{runtime};
    PageBuilder build{runtime};
};

TEST_F(ModelAndTimelinePages, OneModelIsOutAtATime) {
    auto* page = build.Experience<ModelExperience>();
    test::ModelStand* stands[3];
    for (int i = 0; i < 3; ++i) stands[i] = build.Item<test::ModelStand>("Stand" + std::to_string(i));
    build.Wake();
    page->TurnOnExperience();
    // The order 0, 2, 1 moves both up and down the row and ends with stand 1 out, which the checks
    // after the reset rely on.
    for (int i : {0, 2, 1}) {
        stands[i]->Clicked();
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(stands[j]->modelPlaying(), i == j) << "clicked " << i << ", stand " << j;
            EXPECT_FALSE(OutlineShown(stands[j]));
        }
    }
    // Three clicks make two hand-overs: the first finds nothing out, the second puts back stand 0
    // and the third stand 2.
    EXPECT_EQ(stands[0]->stops + stands[1]->stops + stands[2]->stops, 2) << "only the model that was out is put back";
    page->ResetExperience();
    EXPECT_FALSE(stands[1]->modelPlaying());
    EXPECT_TRUE(OutlineShown(stands[0]));
    EXPECT_TRUE(stands[1]->gameObject()->activeSelf());
    page->TurnOffExperience();
    EXPECT_FALSE(stands[1]->gameObject()->activeSelf());
    EXPECT_FALSE(scene.reticleShown());
}

TEST_F(ModelAndTimelinePages, APresenterOnAnInactiveObjectIsFoundAndHandedTheDirectorAtOnce) {
    GameObject* director = build.Object("Director", nullptr);
    auto* page = build.Experience<ScienceExperience>();
    page->playableDirector = director->AddComponent<PlayableDirector>();
    page->scienceTimeline = Timeline(2);
    // The holder hangs under the page but is inactive itself, so waking the page does not make the
    // presenter active in the hierarchy. The page has to look among inactive children to find it.
    GameObject* holder = build.Object("Holder", nullptr);
    holder->SetActive(false);
    auto* presenter = build.Item<test::Presenter>("Professor", 0, holder);
    build.Wake();
    ASSERT_EQ(page->sciencePopup(), presenter);
    // Checked before the page is turned on, so the director and timeline must have been handed
    // over during the wake or the frame after it.
    EXPECT_EQ(presenter->director, page->playableDirector.get());
    EXPECT_EQ(presenter->timeline, page->scienceTimeline);
    page->TurnOnExperience();
    // activeSelf reads the presenter's own switch; the holder above it is still inactive, so the
    // presenter is not visible in the hierarchy even now.
    EXPECT_TRUE(presenter->gameObject()->activeSelf());
    page->ResetExperience();
    page->TargetFound();
    page->TargetLost();
    // One reset, one find and one loss were sent to the page, and each must reach the presenter
    // exactly once.
    EXPECT_EQ(presenter->resets, 1);
    EXPECT_EQ(presenter->founds, 1);
    EXPECT_EQ(presenter->losts, 1);
    page->TurnOffExperience();
    EXPECT_FALSE(presenter->gameObject()->activeSelf());
}

TEST_F(ModelAndTimelinePages, ResettingAColouringPageLeavesItOff) {
    auto* page = build.Experience<ColoringExperience>();
    auto* coloring = build.Item<test::TimelineItem>("Colouring");  // any item: only shown and hidden
    page->coloringPage = coloring;
    build.Wake();
    page->TurnOnExperience();
    EXPECT_TRUE(coloring->gameObject()->activeSelf());
    EXPECT_TRUE(scene.reticleShown());
    // Item and reticle were both shown just before, so the two checks below can pass only if the
    // reset itself turned them off.
    page->ResetExperience();
    EXPECT_FALSE(coloring->gameObject()->activeSelf());
    EXPECT_FALSE(scene.reticleShown());
}

// Adds a timeline page that is already turned on, with two items and one extra model, so that each
// test starts from a visible page.
class TimelinePage : public ModelAndTimelinePages {
protected:
    void SetUp() override {
        page = build.Experience<TimelineExperience>();
        page->experienceDirector = build.Object("Director", nullptr)->AddComponent<PlayableDirector>();
        // Set before the wake, so that the director plays only when the page tells it to.
        page->experienceDirector->playOnAwake = false;
        // item is a reference into the array, so its address minus the start of the array gives
        // the index: Item0, then Item1.
        for (test::TimelineItem*& item : items) item = build.Item<test::TimelineItem>("Item" + std::to_string(&item - items));
        extra = build.Object("Extra", nullptr);
        page->models.emplace_back(extra->transform());
        build.Wake();
        page->TurnOnExperience();
    }
    // What the timeline item does on a click: the page off, then the timeline.
    void Play(double seconds) {
        page->TurnOffExperience();
        // The action counts its runs, so a test can tell a completion that came twice from one
        // that came once.
        page->PlayTimeline(Timeline(seconds), [this] { ++completions; });
    }
    // True only when both items are on, so a false result alone does not prove that both are
    // hidden.
    bool ItemsShown() const { return items[0]->gameObject()->activeSelf() && items[1]->gameObject()->activeSelf(); }

    TimelineExperience* page = nullptr;
    test::TimelineItem* items[2] = {};
    GameObject* extra = nullptr;
    int completions = 0;
};

TEST_F(TimelinePage, ATimelinePlayedToItsEndResetsThePageAndCompletesOnce) {
    Play(1.0);
    EXPECT_TRUE(page->experienceDirector->isPlaying());
    EXPECT_FALSE(ItemsShown());
    EXPECT_FALSE(extra->activeSelf());
    // 0.75 s is short of the 1 s timeline; the next 0.5 s brings the total to 1.25 s, past the end
    // with room for the frames in which the page notices it.
    Run(0.75);
    EXPECT_EQ(completions, 0);
    Run(0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(ItemsShown());
    EXPECT_EQ(page->experienceDirector->playableAsset(), nullptr);
    EXPECT_TRUE(scene.reticleShown());
    // Another second on, a wait that was still alive would have counted a second completion.
    Run(1.0);
    EXPECT_EQ(completions, 1);
}

TEST_F(TimelinePage, LosingThePageWhileATimelinePlaysRunsNothingAndCancelsEveryTween) {
    GameObject* elsewhere = runtime.CreateGameObject("Elsewhere");
    // The tween lasts 5 s, far longer than the half second played, so it can be gone after the
    // loss only because it was cancelled.
    const int tween = Tweens::Get().Scale(elsewhere, Vector3::one * 2.f, 5.f).id;
    Play(1.0);
    Run(0.5);
    page->TargetLost();
    EXPECT_FALSE(Tweens::Get().IsTweening(tween)) << "every tween of the app, not only the page's";
    EXPECT_FALSE(page->waitingForCompletion());
    EXPECT_EQ(page->experienceDirector->playableAsset(), nullptr);
    EXPECT_FALSE(ItemsShown());
    // Well past the half second the timeline had left, so a wait that survived the loss would show
    // up in the count.
    Run(2.0);
    EXPECT_EQ(completions, 0);
    // The null action stands in for no action at all; this play reaches its end, and the earlier
    // counter must still read 0.
    page->PlayTimeline(Timeline(0.5), nullptr);
    Run(1.0);
    EXPECT_EQ(completions, 0) << "a stopped wait's action is forgotten at the next play";
}

// The first play's wait must not outlive the second: a loss would leave it to reset the page
// and run the second's action after all.
TEST_F(TimelinePage, ASecondTimelineReplacesTheFirstAndALossStillRunsNothing) {
    // The round that plays out comes first and shows that the second action does run; the lost
    // round then shows that the loss is what holds it back.
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "lost" : "played out");
        completions = 0;
        Play(1.0);
        Run(0.5);
        int later = 0;
        page->PlayTimeline(Timeline(1.0), [&] { ++later; });
        if (lose) page->TargetLost();
        // Long enough for both waits: the first would have ended after 0.5 s and the second ends
        // after 1 s.
        Run(1.25);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(later, lose ? 0 : 1);
        EXPECT_EQ(ItemsShown(), !lose);
        // Turns the page back on, since the lost round hides it and Play expects to start from a
        // page that is on.
        page->TurnOnExperience();
    }
}

TEST_F(ModelAndTimelinePages, LosingAnIntroPageHidesItsObjectsAtOnceAndAgainAFrameLater) {
    auto* page = build.Experience<IntroExperience>();
    GameObject* intro = build.Object("Intro", nullptr);
    page->models.emplace_back(intro->transform());
    build.Wake();
    page->TargetLost();
    EXPECT_FALSE(intro->activeSelf());
    intro->SetActive(true);  // what an intro timeline stopped in the same frame may do
    runtime.Step(GazeTestScene::kFrame);
    EXPECT_FALSE(intro->activeSelf());
    // Turned on once more to see that the second hiding was the last; a page that hid its objects
    // in each frame would fail here.
    intro->SetActive(true);
    runtime.Step(GazeTestScene::kFrame);
    EXPECT_TRUE(intro->activeSelf()) << "hidden twice, not for ever";
}

}  // namespace
}  // namespace lp

/*
 * Drives a page's ExperienceControl with found and lost calls inside a small runtime and checks
 * when the intro plays and which experiences come on. Load writes a scene as JSON into temporary
 * content, loads it, steps one frame and calls Bind, which looks up the controller and its
 * director; Run then advances time in fixed steps. The tests call the controller directly, so no
 * tracker takes part. The pointers from Bind belong to the loaded scene and have to be looked up
 * again after another load.
 */
#include "app/ar/experience_control.h"

#include <gtest/gtest.h>

#include "app/ar/extended_trackable_event_handler.h"
#include "platform/engine/runtime.h"
#include "support/page_fixtures.h"
#include "support/temp_content.h"

namespace lp {
namespace {

constexpr double kDt = 0.05;

// One page with a one-second intro and two experiences: "Early" turns on when the intro
// completes, "Later" only when the page is found after it.
class PageControl : public ::testing::Test {
protected:
    // controllerSettings is pasted as it stands into the controller's JSON object, so a non-empty
    // value must begin with a comma, as in the resetting test.
    void Load(const std::string& controllerSettings, bool withIntro = true) {
        content_.Write("timelines/intro.timeline.json", R"({ "duration": 1, "tracks": [] })");
        // Without an intro just the controller's reference is left out. The Intro object and its
        // director stay in the scene, so Bind can still find them.
        const std::string director = withIntro ? R"(, "playableDirector": { "ref": "Page/Intro", "component": "PlayableDirector" })" : "";
        content_.Scene("AR", R"({ "name": "AR", "objects": [
            { "name": "Page", "components": [
                { "type": "ExtendedTrackableEventHandler", "targetName": "page" },
                { "type": "ExperienceControl" )" + director + controllerSettings + R"( },
                { "type": "TestExperience", "enableOnIntroComplete": true, "models": [ { "ref": "Page/Early", "component": "Transform" } ] },
                { "type": "TestExperience", "models": [ { "ref": "Page/Later", "component": "Transform" } ] } ],
              "children": [
                { "name": "Intro", "components": [ { "type": "PlayableDirector", "playOnAwake": false,
                                                     "playableAsset": { "asset": "timelines/intro.timeline.json" } } ] },
                { "name": "Early", "active": false }, { "name": "Later", "active": false } ] } ] })");
        runtime_ = std::make_unique<Runtime>(RuntimeOptions{content_.root(), content_.data(), 1, false, true});
        runtime_->scenes().LoadSceneNow("AR");
        runtime_->Step(kDt);
        Bind();
    }
    void Bind() {
        control_ = runtime_->FindObjectOfType<ExperienceControl>();
        director_ = GameObject::Find("Page/Intro")->GetComponent<PlayableDirector>();
    }
    void Run(double seconds) {
        // The small margin absorbs rounding in the repeated additions: Run(1.2) takes 24 steps,
        // where a sum landing just below 1.2 could otherwise add a 25th.
        for (double t = 0; t < seconds - 1e-9; t += kDt) runtime_->Step(kDt);
    }
    // Relies on Find passing over inactive objects. A misspelt path also reads as not shown, so a
    // negative check proves something only if the path is right.
    bool Shown(const char* object) { return GameObject::Find(object) != nullptr; }

    // Declared before the runtime and so destroyed after it: the files outlast the runtime that
    // was given their paths.
    test::TempContent content_;
    std::unique_ptr<Runtime> runtime_;
    ExperienceControl* control_ = nullptr;
    PlayableDirector* director_ = nullptr;
};

TEST_F(PageControl, AnIntroCompletionTurnsOnOnlyTheExperiencesMarkedForIt) {
    Load("");
    control_->TrackingFound();
    EXPECT_EQ(director_->state(), PlayState::Playing);
    Run(1.2);
    EXPECT_TRUE(control_->IntroPlayed());
    EXPECT_TRUE(Shown("Page/Early"));
    EXPECT_FALSE(Shown("Page/Later"));
    // Nothing resets on loss here, so the intro still counts as played and the second find goes
    // straight to turning on the rest.
    control_->TrackingLost();
    control_->TrackingFound();
    EXPECT_TRUE(Shown("Page/Later")) << "found after the intro: every experience turns on";
}

TEST_F(PageControl, LosingThePageDuringItsIntroStopsItAndTurnsNothingOn) {
    Load("");
    control_->TrackingFound();
    Run(0.5);
    control_->TrackingLost();
    EXPECT_EQ(director_->state(), PlayState::Stopped);
    // Brings the time since the find to 1.5 seconds, past the end of the one-second intro, so a
    // director still running would have completed by now.
    Run(1.0);
    EXPECT_FALSE(control_->IntroPlayed());
    EXPECT_FALSE(Shown("Page/Early"));
    control_->TrackingFound();
    EXPECT_EQ(director_->time(), 0.0) << "a later find plays the intro from its start";
}

TEST_F(PageControl, ResettingOnLossPlaysTheIntroAgainAtTheNextFind) {
    Load(R"(, "resetExperienceOnTargetLost": true)");
    control_->TrackingFound();
    Run(1.2);
    ASSERT_TRUE(control_->IntroPlayed());
    control_->TrackingLost();
    // The loss itself clears the mark, before any new find.
    EXPECT_FALSE(control_->IntroPlayed());
    control_->TrackingFound();
    EXPECT_EQ(director_->state(), PlayState::Playing);
    EXPECT_FALSE(Shown("Page/Later"));
}

TEST_F(PageControl, APageWithoutAnIntroStaysOffAndIsNeverMarkedPlayed) {
    Load("", false);
    for (int i = 0; i < 3; ++i) {
        control_->TrackingFound();
        Run(1.2);
        EXPECT_FALSE(Shown("Page/Early"));
        EXPECT_FALSE(control_->IntroPlayed());
        control_->TrackingLost();
    }
}

TEST_F(PageControl, ControllersOutsideTheManagersListCountAsTheSamePageAcrossScenes) {
    Load("");  // no manager numbers it, so it keeps -1
    control_->TrackingFound();
    Run(1.2);
    runtime_->scenes().LoadScene("AR");
    runtime_->Step(kDt);
    Bind();
    // The reloaded controller starts unmarked. No frame runs between the find below and its check,
    // so the mark can't come from a second playing of the intro.
    ASSERT_FALSE(control_->IntroPlayed());
    control_->TrackingFound();
    EXPECT_TRUE(control_->IntroPlayed());
    EXPECT_NE(director_->state(), PlayState::Playing);
}

TEST_F(PageControl, AnExperienceJoinsOneCollectionOnly) {
    Load("");
    auto* experience = GameObject::Find("Page")->GetComponent<PageExperience>();
    auto first = experience->collection();
    // The experience already belongs to a collection by now. Asking for a second one leaves the
    // first in place and logs a single error.
    auto other = PageExperienceCollection::Create({experience});
    EXPECT_EQ(experience->collection(), first);
    size_t errors = 0;
    for (const LogLine& line : runtime_->log().Lines())
        errors += line.level == LogLevel::Error && line.text == "ERROR: This PageExperience is already part of a collection.";
    EXPECT_EQ(errors, 1u);
}

// A controller that goes stops listening; one that outlives its handler must not reach for the
// handler's events, which went with it.
TEST_F(PageControl, TheControllerAndItsHandlerMayBeDestroyedInEitherOrder) {
    for (const bool handlerFirst : {false, true}) {
        SCOPED_TRACE(handlerFirst ? "handler first" : "controller first");
        Load("");
        auto* handler = GameObject::Find("Page")->GetComponent<ExtendedTrackableEventHandler>();
        // Shows that the controller had subscribed; without this, the empty events checked later
        // would prove nothing.
        ASSERT_FALSE(handler->TrackingFound.empty());
        ASSERT_FALSE(handler->TrackingLost.empty());
        if (handlerFirst) runtime_->DestroyImmediate(handler);
        runtime_->DestroyImmediate(control_);
        // With the handler destroyed first its pointer is dead, so the events are read just in the
        // other order. The handler-first round passes by getting through the controller's
        // destruction.
        if (!handlerFirst) {
            EXPECT_TRUE(handler->TrackingFound.empty());
            EXPECT_TRUE(handler->TrackingLost.empty());
        }
        // Load's assignment would build the next runtime before destroying the old one, so the old
        // one goes here to keep two from being alive together.
        runtime_.reset();
    }
}

}  // namespace
}  // namespace lp

// ScreenFade driven through real frames on scenes loaded from files: one instance per scene,
// the overlay's alpha and visibility through fades (nested, overlapping, automatic), and an
// overlay that is missing or has no image.
#include "app/shell/screen_fade.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/image.h"
#include "support/case_name.h"
#include "support/temp_content.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Loads scenes holding a fader and an overlay, starts fades by call, by registered name or by the
// start setting, and counts frames to check the alpha, the overlay's active state and the
// callbacks. Load builds the usual pair, and LoadScene takes any object list for the unusual ones.
// Frames advances the time, which moves the fades on. The authored colour has an alpha of 0.7, a
// value neither fade ends on, so an untouched overlay can be told from a faded one.
constexpr Color kAuthored{0.2f, 0.3f, 0.4f, 0.7f};
constexpr double kFrame = 0.05;  // a default half-second fade takes 10 frames
constexpr float kTolerance = 1e-4f;

class ScreenFadeTest : public ::testing::Test {
protected:
    ScreenFadeTest() : runtime(RuntimeOptions{content.root(), content.data()}) {}

    // A "Fader" holding a ScreenFade (`settings`: more JSON members) over an "Overlay" whose
    // image has the authored colour.
    ScreenFade* Load(const std::string& settings = "", bool overlayActive = false) {
        // The leading comma is added with the settings, so an empty string leaves valid JSON.
        LoadScene(R"({ "name": "Fader", "components": [ { "type": "ScreenFade", "fade": { "ref": "Overlay" })" +
                  (settings.empty() ? "" : ", " + settings) + R"( } ] },
            { "name": "Overlay", "active": )" + (overlayActive ? "true" : "false") +
                  R"(, "components": [ { "type": "Image", "color": [0.2, 0.3, 0.4, 0.7] } ] })");
        return GameObject::Find("Fader")->GetComponent<ScreenFade>();
    }
    // Takes the objects as a comma-separated list without brackets. The scene is loaded when this
    // returns, but no frame has run.
    void LoadScene(const std::string& objects) {
        content.Scene("Shell", R"({ "name": "Shell", "objects": [ )" + objects + " ] }");
        runtime.scenes().LoadSceneNow("Shell");
    }
    void Frames(int n) {
        // A count of zero or less runs nothing, which the start test uses for a delay of 0.
        for (int i = 0; i < n; ++i) runtime.Step(kFrame);
    }
    // Counts anything other than Info as a problem, warnings included.
    bool LogHasProblems() {
        for (const LogLine& line : runtime.log().Lines())
            if (line.level != LogLevel::Info) return true;
        return false;
    }

    // Must stay ahead of runtime, which takes its folders while being constructed.
    test::TempContent content;
    Runtime runtime;
};

TEST_F(ScreenFadeTest, OneInstancePerRuntimeASecondRemovesItsOwnObjectAndDoesNothingElse) {
    EXPECT_EQ(ScreenFade::Instance(), nullptr);
    // The second would fade in at its first frame, were it allowed to run.
    LoadScene(R"({ "name": "First", "components": [ { "type": "ScreenFade", "fade": { "ref": "Overlay" } } ] },
        { "name": "Second", "components": [ { "type": "ScreenFade", "fade": { "ref": "Overlay" }, "fadeInOnStart": true } ] },
        { "name": "Overlay", "components": [ { "type": "Image", "color": [0.2, 0.3, 0.4, 0.7] } ] })");
    auto* first = GameObject::Find("First")->GetComponent<ScreenFade>();
    // The surplus object can still be found here; it is gone after the frames below.
    auto* second = GameObject::Find("Second")->GetComponent<ScreenFade>();
    GameObject* overlay = GameObject::Find("Overlay");
    EXPECT_EQ(ScreenFade::Instance(), first);
    EXPECT_EQ(first->fadeImage(), overlay->GetComponent<Image>());
    // The second one gave up before looking for its image, though its scene entry names the same
    // overlay.
    EXPECT_EQ(second->fadeImage(), nullptr);
    {
        // While a second runtime exists, Instance answers for that one; the check after the block
        // shows the first fader back once it has been destroyed.
        Runtime fresh;
        EXPECT_EQ(ScreenFade::Instance(), nullptr);
    }

    // One second, twice the default fade, so a fade started by the second fader would have ended
    // and hidden the overlay.
    Frames(20);
    EXPECT_EQ(GameObject::Find("Second"), nullptr);
    EXPECT_EQ(ScreenFade::Instance(), first);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_EQ(overlay->GetComponent<Image>()->color, kAuthored);
    // Reads the field through the registry, which covers its registration as well as its value.
    EXPECT_EQ(Registry::Get().Find("ScreenFade")->FindField("isFading")->write(*first), false);

    // Destroying the fader's object has to clear the instance, or Instance would return a dangling
    // pointer.
    runtime.DestroyImmediate(first->gameObject());
    EXPECT_EQ(ScreenFade::Instance(), nullptr);
}

TEST_F(ScreenFadeTest, FadeOutByNameTakesTheAlphaLinearlyToOpaqueAndLeavesTheOverlayUp) {
    ScreenFade* fader = Load();
    GameObject* overlay = fader->fade.get();
    Image* image = fader->fadeImage();
    ASSERT_NE(image, nullptr);
    const TypeInfo& type = *Registry::Get().Find("ScreenFade");
    std::string error;

    ASSERT_TRUE(InvokeByName(*fader, type, "FadeOut", Arg::None(), &error)) << error;
    EXPECT_TRUE(overlay->activeSelf());
    // The fade-out starts from 0 whatever alpha was authored, and keeps the red, green and blue.
    EXPECT_EQ(image->color, kAuthored.WithAlpha(0.f));
    Frames(5);
    EXPECT_NEAR(image->color.a, 0.5f, kTolerance);
    Frames(5);
    EXPECT_EQ(image->color, kAuthored.WithAlpha(1.f));
    EXPECT_FALSE(fader->isFading());
    // Ten more frames show that nothing hides the overlay or changes its colour after the end.
    Frames(10);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_EQ(image->color, kAuthored.WithAlpha(1.f));

    // Clearing drops the alpha at once but leaves the overlay object alone.
    ASSERT_TRUE(InvokeByName(*fader, type, "ClearScreenFade", Arg::None(), &error)) << error;
    EXPECT_EQ(image->color, kAuthored.WithAlpha(0.f));
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_FALSE(LogHasProblems());
}

TEST_F(ScreenFadeTest, AFadeInAskedForFromAFadeOutCompletionRunsAndHidesTheOverlay) {
    ScreenFade* fader = Load();
    GameObject* overlay = fader->fade.get();
    Image* image = fader->fadeImage();
    std::vector<std::string> calls;
    // Both callbacks hold references to locals of this test, so the frames that call them must run
    // before it returns.
    fader->FadeOut([&] {
        calls.push_back("out");
        fader->FadeIn([&] { calls.push_back("in"); });
    });

    // The tenth frame ends the fade-out and calls its completion, which asks for the fade-in.
    Frames(10);
    EXPECT_THAT(calls, ElementsAre("out"));
    EXPECT_TRUE(overlay->activeSelf());
    Frames(5);  // started from a tween callback, the fade-in took its first step a frame later
    EXPECT_NEAR(image->color.a, 0.5f, kTolerance);
    Frames(5);
    EXPECT_THAT(calls, ElementsAre("out", "in"));
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(image->color, kAuthored.WithAlpha(0.f));
    EXPECT_FALSE(fader->isFading());
}

// A second fade started two frames into the first: neither cancels the other, the later one's
// writes win while both run, and each completion (and its callback) comes at its own time.
TEST_F(ScreenFadeTest, FadesStartedWhileAnotherRunsBothCompleteWithTheirCallbacks) {
    struct Case {
        const char* what;
        bool outFirst;
        // The second fade starts after frame 2 and has done 8 of its 10 frames when the first
        // ends: 1 - 0.8 = 0.2 for a fade-in, 0.8 for a fade-out.
        float alphaAfterFirstEnds;  // the second's value at that frame
        float finalAlpha;
        bool finalActive;
    };
    const Case cases[] = {
        {"fade-in over a fade-out", true, 0.2f, 0.f, false},
        // The fade-in's end hides the overlay; the fade-out then completes on a hidden one.
        {"fade-out over a fade-in", false, 0.8f, 1.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempContent ownContent;
        // Built inside the fixture's own runtime's lifetime; the lookups by name below work on
        // this newer one.
        Runtime own(RuntimeOptions{ownContent.root(), ownContent.data()});
        ownContent.Scene("Shell", R"({ "name": "Shell", "objects": [
            { "name": "Fader", "components": [ { "type": "ScreenFade", "fade": { "ref": "Overlay" } } ] },
            { "name": "Overlay", "active": false, "components": [ { "type": "Image", "color": [0.2, 0.3, 0.4, 0.7] } ] } ] })");
        own.scenes().LoadSceneNow("Shell");
        auto* fader = GameObject::Find("Fader")->GetComponent<ScreenFade>();
        Image* image = fader->fadeImage();
        std::vector<std::string> calls;
        auto fadeOut = [&] { fader->FadeOut([&] { calls.push_back("out"); }); };
        auto fadeIn = [&] { fader->FadeIn([&] { calls.push_back("in"); }); };
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) own.Step(kFrame);
        };

        c.outFirst ? fadeOut() : fadeIn();
        frames(2);
        c.outFirst ? fadeIn() : fadeOut();
        EXPECT_EQ(image->color.a, c.outFirst ? 1.f : 0.f);  // not refused: it took its start value
        EXPECT_TRUE(fader->fade->activeSelf());
        // With the two frames before, this makes ten for the first fade, so just its callback has
        // come.
        frames(8);
        EXPECT_THAT(calls, ElementsAre(c.outFirst ? "out" : "in"));
        EXPECT_NEAR(image->color.a, c.alphaAfterFirstEnds, kTolerance);
        // The second fade reaches its own tenth frame here, two after the first.
        frames(2);
        EXPECT_THAT(calls, ElementsAre(c.outFirst ? "out" : "in", c.outFirst ? "in" : "out"));
        EXPECT_EQ(image->color, kAuthored.WithAlpha(c.finalAlpha));
        // After a fade-out over a fade-in the overlay is opaque but inactive, since the fade-out
        // switched it on at its start and not again at its end.
        EXPECT_EQ(fader->fade->activeSelf(), c.finalActive);
        EXPECT_FALSE(fader->isFading());
    }
}

// ---- the automatic fade-in --------------------------------------------------------------

struct StartCase {
    std::string what;
    bool fadeInOnStart;
    // Seconds of waiting before the automatic fade; also set in the case with the fade off, where
    // it must have no effect.
    float timeBeforeFadeIn;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class ScreenFadeStartTest : public ScreenFadeTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ScreenFadeStartTest, WaitsTheDelayThenFadesTheAuthoredOverlayOutOfSight) {
    const StartCase& c = GetParam();
    // The fade time is written out, so the ten frames counted below don't rest on the default.
    ScreenFade* fader = Load(std::string(R"("fadeTime": 0.5, "fadeInOnStart": )") + (c.fadeInOnStart ? "true" : "false") +
                                 R"(, "timeBeforeFadeIn": )" + std::to_string(c.timeBeforeFadeIn),
                             /*overlayActive=*/true);
    GameObject* overlay = fader->fade.get();
    Image* image = fader->fadeImage();
    // Adding 0.5 before the cast rounds to the nearest frame, because a cast alone would cut a
    // quotient just under 6 to 5. 0.3 / 0.05 gives 6 frames and a delay of 0 gives 0.
    const int delayFrames = static_cast<int>(c.timeBeforeFadeIn / kFrame + 0.5);

    Frames(delayFrames - 1);  // still waiting (none for a zero delay)
    EXPECT_TRUE(overlay->activeSelf());
    // The authored alpha stays during the wait; the fade doesn't set its own start value until the
    // delay is over.
    EXPECT_EQ(image->color, kAuthored);
    Frames(1 + 10);  // the delay's last frame, then the fade's time
    if (c.fadeInOnStart) {
        EXPECT_FALSE(overlay->activeSelf());
        EXPECT_EQ(image->color, kAuthored.WithAlpha(0.f));
    } else {
        // Another second, in case a fade that should not happen were merely late.
        Frames(20);
        EXPECT_TRUE(overlay->activeSelf());
        EXPECT_EQ(image->color, kAuthored);
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenFade, ScreenFadeStartTest, ::testing::Values(
    StartCase{"off leaves the overlay as authored", false, 0.3f},
    StartCase{"after a delay", true, 0.3f},
    StartCase{"with no delay", true, 0.f}), test::CaseName{});

// ---- an overlay that cannot be faded ------------------------------------------------------

struct UnfadeableCase {
    std::string what;
    // The whole object list for LoadScene; it must contain an object named "Fader".
    std::string objects;
};
void PrintTo(const UnfadeableCase& c, std::ostream* os) { *os << c.what; }

class ScreenFadeUnfadeableTest : public ScreenFadeTest, public ::testing::WithParamInterface<UnfadeableCase> {};

TEST_P(ScreenFadeUnfadeableTest, FadesStillCallBackAfterTheirTimeAndShowAndHideWhatThereIs) {
    LoadScene(GetParam().objects);
    auto* fader = GameObject::Find("Fader")->GetComponent<ScreenFade>();
    // Null in the case without an overlay, hence the checks before its state is read.
    GameObject* overlay = fader->fade.get();
    EXPECT_EQ(fader->fadeImage(), nullptr);
    std::vector<std::string> calls;

    fader->FadeOut([&] { calls.push_back("out"); });
    // One frame short of the ten, so a fade that called back at once for want of an image would be
    // caught.
    Frames(9);
    EXPECT_THAT(calls, IsEmpty());
    Frames(1);
    EXPECT_THAT(calls, ElementsAre("out"));
    if (overlay) {
        EXPECT_TRUE(overlay->activeSelf());
    }

    fader->FadeIn([&] { calls.push_back("in"); });
    Frames(10);
    EXPECT_THAT(calls, ElementsAre("out", "in"));
    if (overlay) {
        EXPECT_FALSE(overlay->activeSelf());
    }
    // Must also cope with there being no image whose alpha could be cleared.
    fader->ClearScreenFade();
    EXPECT_FALSE(fader->isFading());
    // Having nothing to fade counts as a valid setup and logs neither a warning nor an error.
    EXPECT_FALSE(LogHasProblems());
}

// The first case leaves the fade reference unset; the second points it at an object that can be
// shown and hidden but has no colour to change.
INSTANTIATE_TEST_SUITE_P(ScreenFade, ScreenFadeUnfadeableTest, ::testing::Values(
    UnfadeableCase{"no overlay", R"({ "name": "Fader", "components": [ { "type": "ScreenFade" } ] })"},
    UnfadeableCase{"an overlay without an image",
                   R"({ "name": "Fader", "components": [ { "type": "ScreenFade", "fade": { "ref": "Overlay" } } ] },
                      { "name": "Overlay", "active": false })"}), test::CaseName{});

}  // namespace
}  // namespace lp

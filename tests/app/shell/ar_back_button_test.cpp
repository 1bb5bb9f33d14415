// The AR back button and its anchor on a scene loaded from a file, driven through real frames:
// where the anchor puts the button on the found page, when ending a hover keeps the reticle,
// and what a click leaves behind, with and without a fade.
#include "app/shell/ar_back_button.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/ar/experience_control.h"
#include "app/shell/ar_back_button_anchor.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/image.h"
#include "support/case_name.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// Builds a small AR scene from JSON written to a temporary folder and drives it with fixed-length
// frames through Runtime. Load writes the files, loads the scene, steps one frame so that
// components start, and calls Bind to pick up the page, the anchor and the button. The tests then
// call the tracking, hover and click methods directly and look at what changed in the anchor, the
// reticle, the screen and the active scene. The bound pointers belong to the loaded scene, so Bind
// has to run again after a reload.
constexpr double kDt = 0.05;  // a half-second fade takes 10 frames; a scene asked for loads a frame later
// Positions and axes pass through a turned transform in float, so they are compared by distance
// and not for equality.
constexpr float kTolerance = 1e-4f;
// Repeats the position of "Back" in Load's scene text; the two must change together.
const Vector3 kButtonOnPage{0.12f, 0.f, 0.16f};  // a page's top right corner, in the page's plane

class BackButtonTest : public ::testing::Test {
protected:
    // The reticle (hidden), perhaps a fade, the anchor with the button, and one page with a
    // one-second intro, standing where a tracker leaves a page: moved and turned.
    void Load(bool usesReticle, bool withFade = true) {
        // The scene's PlayableDirector names this file as its asset, so it is written before the
        // scene is loaded.
        content_.Write("timelines/intro.timeline.json", R"({ "duration": 1, "tracks": [] })");
        // The fragment ends in a comma so that it can be spliced between two objects of the list;
        // without a fade the empty string leaves the list valid JSON.
        const std::string fade = !withFade ? "" : R"(
            { "name": "Fade", "components": [ { "type": "ScreenFade", "fade": { "ref": "Fade/Overlay" } } ],
              "children": [ { "name": "Overlay", "active": false, "components": [ { "type": "Image", "color": [0, 0, 0, 1] } ] } ] },)";
        content_.Scene("AR", R"({ "name": "AR", "objects": [
            { "name": "Reticle", "components": [ { "type": "GazeReticle", "reticle": { "ref": "Reticle/Dot" }, "isOn": false } ],
              "children": [ { "name": "Dot" } ] },)" + fade + R"(
            { "name": "BackAnchor", "components": [ { "type": "ARBackButtonAnchor" } ],
              "children": [ { "name": "Back", "transform": { "position": [0.12, 0, 0.16] },
                              "components": [ { "type": "BoxCollider" }, { "type": "ARBackButton", "sceneName": "Menu" } ] } ] },
            { "name": "Page", "transform": { "position": [0.3, -0.1, 0.6], "euler": [280, 25, 5] },
              "components": [
                { "type": "ExtendedTrackableEventHandler", "targetName": "page" },
                { "type": "ExperienceControl", "usesReticle": )" + (usesReticle ? "true" : "false") + R"(,
                  "playableDirector": { "ref": "Page/Intro", "component": "PlayableDirector" } } ],
              "children": [ { "name": "Intro", "components": [ { "type": "PlayableDirector", "playOnAwake": false,
                                                                 "playableAsset": { "asset": "timelines/intro.timeline.json" } } ] } ] } ] })");
        // The button's sceneName is "Menu", so a click needs this second scene to load.
        content_.Scene("Menu", R"({ "name": "Menu", "objects": [ { "name": "Menu" } ] })");
        runtime_.scenes().LoadSceneNow("AR");
        // The page reports itself lost in its start, which hides the anchor. The tests rely on
        // that having happened before they report the page found.
        runtime_.Step(kDt);
        Bind();
    }
    // Returns void because gtest's ASSERT macros need that in a helper.
    void Bind() {
        page_ = runtime_.FindObjectOfType<ExperienceControl>();
        anchor_ = ARBackButtonAnchor::Instance();
        // The argument lets the search reach inactive objects: the button hangs under the anchor,
        // which is already hidden here.
        button_ = runtime_.FindObjectOfType<ARBackButton>(true);
        ASSERT_NE(page_, nullptr);
        ASSERT_NE(anchor_, nullptr);
        ASSERT_NE(button_, nullptr);
    }
    void Run(double seconds) {
        // The small margin absorbs rounding in the summed steps, so Run(1.2) takes 24 frames and
        // not a 25th.
        for (double t = 0; t < seconds - 1e-9; t += kDt) runtime_.Step(kDt);
    }
    // Runs 0.2 seconds past the one-second intro, so its end does not fall on the last frame
    // stepped.
    void FoundWithIntroPlayed() {
        page_->TrackingFound();
        Run(1.2);
        ASSERT_TRUE(page_->IntroPlayed());
    }
    // Reads visibility from whether Find returns the dot, and so depends on Find passing over a
    // hidden object.
    bool ReticleShown() { return GameObject::Find("Reticle/Dot") != nullptr; }
    const std::string& Scene() { return runtime_.scenes().activeSceneName(); }

    // Declared before runtime_, whose initialiser takes its folders; it is also destroyed after
    // it.
    test::TempContent content_;
    Runtime runtime_{RuntimeOptions{content_.root(), content_.data(), 1, false, true}};
    ExperienceControl* page_ = nullptr;
    ARBackButtonAnchor* anchor_ = nullptr;
    ARBackButton* button_ = nullptr;
};

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected) {
    // A NaN in either vector makes the comparison false and is reported as a failure.
    if ((actual - expected).magnitude() < kTolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The page is both moved and turned, so an anchor that took over just its position, or just its
// rotation, would fail. Two axes, up and forward, are enough to fix the whole orientation.
TEST_F(BackButtonTest, TheButtonLiesOnTheFoundPageWhereAuthoredAndParksHiddenAtTheOriginWhenLost) {
    Load(true);
    EXPECT_FALSE(anchor_->gameObject()->activeSelf()) << "the page's start reports it lost";
    EXPECT_EQ(button_->arBackButtonAnchor(), anchor_);

    page_->TrackingFound();
    const Transform* page = page_->transform();
    const Transform* button = button_->transform();
    EXPECT_TRUE(anchor_->gameObject()->activeSelf());
    EXPECT_EQ(anchor_->CurrentExperience(), page_);
    EXPECT_TRUE(Near(button->position(), page->TransformPoint(kButtonOnPage)));
    EXPECT_TRUE(Near(button->up(), page->up()));
    EXPECT_TRUE(Near(button->forward(), page->forward()));

    page_->TrackingLost();
    EXPECT_FALSE(anchor_->gameObject()->activeSelf());
    EXPECT_EQ(anchor_->CurrentExperience(), nullptr);
    // The anchor itself is checked here, not the button, which has its own offset below it.
    EXPECT_TRUE(Near(anchor_->transform()->position(), Vector3::zero));
    EXPECT_TRUE(Near(anchor_->transform()->up(), Vector3::up));
    EXPECT_TRUE(Near(anchor_->transform()->forward(), Vector3::forward));
}

// ---- ending a hover --------------------------------------------------------------------

struct HoverCase {
    std::string what;
    bool usesReticle;
    // Chooses how long the test runs after the page is found: 1.2 seconds ends the one-second
    // intro, 0.5 stops half way.
    bool introPlayed;
    bool pageLost;  // the anchor no longer on the page when the hover ends
    bool reticleKept;
};
// gtest picks this overload up by argument lookup and shows the case's text in its messages.
void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.what; }

class BackButtonHoverTest : public BackButtonTest, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(BackButtonHoverTest, HoveringShowsTheReticleAndEndingItHidesItUnlessTheCurrentPageKeepsIt) {
    const HoverCase& c = GetParam();
    Load(c.usesReticle);
    page_->TrackingFound();
    Run(c.introPlayed ? 1.2 : 0.5);
    // Guards the premise: were the intro in the wrong state, the reticle check below would prove
    // nothing.
    ASSERT_EQ(page_->IntroPlayed(), c.introPlayed);
    // Comes after the intro check, so the page is lost with its intro already played.
    if (c.pageLost) page_->TrackingLost();

    button_->Hovering();
    EXPECT_TRUE(ReticleShown());
    button_->EndHovering();
    EXPECT_EQ(ReticleShown(), c.reticleKept);
}

// The reticle stays when the page uses it, its intro has played and the page is current. The first
// row meets all three conditions; the others break one or, in the fourth, two of them.
INSTANTIATE_TEST_SUITE_P(ARBackButton, BackButtonHoverTest, ::testing::Values(
    HoverCase{"intro played on a page using the reticle", true, true, false, true},
    HoverCase{"intro played on a page without the reticle", false, true, false, false},
    HoverCase{"intro still playing on a page using the reticle", true, false, false, false},
    HoverCase{"intro still playing on a page without the reticle", false, false, false, false},
    // The lost page still counts as played and using the reticle; it is just not current.
    HoverCase{"no current page", true, true, true, false}), test::CaseName{});

// ---- the click -------------------------------------------------------------------------

struct ClickCase {
    std::string what;
    bool withFade;
    // Frames after the click during which "AR" must still be the active scene; the load comes on
    // the next one.
    int framesBeforeTheLoad;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

class BackButtonClickTest : public BackButtonTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(BackButtonClickTest, LetsTheScreenSleepForgetsThePageAndLoadsTheSceneOnceTheScreenIsDark) {
    const ClickCase& c = GetParam();
    Load(true, c.withFade);
    FoundWithIntroPlayed();
    // Set to the opposite of what the click should leave, so that the change can be seen.
    runtime_.screen().sleepTimeout = SleepTimeout::NeverSleep;

    button_->Clicked();
    EXPECT_EQ(runtime_.screen().sleepTimeout, SleepTimeout::SystemSetting);
    EXPECT_FALSE(ExperienceControl::currentController().set());
    for (int i = 0; i < c.framesBeforeTheLoad; ++i) runtime_.Step(kDt);
    EXPECT_EQ(Scene(), "AR");
    if (c.withFade) {
        // The overlay is authored inactive; finding it by path here relies on the fade having
        // switched it on.
        GameObject* overlay = GameObject::Find("Fade/Overlay");
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->GetComponent<Image>()->color.a, 1.f);
    }
    // With a fade, the tenth frame makes the screen opaque and this eleventh one loads the scene.
    // Without one, this is the first frame after the click.
    runtime_.Step(kDt);
    EXPECT_EQ(Scene(), "Menu");

    // Back in the book, the same page starts afresh: its intro plays again.
    runtime_.scenes().LoadScene("AR");
    // LoadScene, unlike LoadSceneNow, takes effect in the next frame, so the pointers can be bound
    // again only after this step.
    runtime_.Step(kDt);
    Bind();
    page_->TrackingFound();
    EXPECT_FALSE(page_->IntroPlayed());
    EXPECT_EQ(page_->playableDirector->state(), PlayState::Playing);
}

// The count follows from the half-second fade: 0.5 / 0.05 = 10 frames. A change to kDt or to the
// default fade time changes it.
INSTANTIATE_TEST_SUITE_P(ARBackButton, BackButtonClickTest, ::testing::Values(
    ClickCase{"after the fade", true, 10},
    ClickCase{"at once without a fade", false, 0}), test::CaseName{});

}  // namespace
}  // namespace lp

// The media page experiences with items that do to them what their kinds do: one video or
// sound at a time with the page's outlines hidden while it plays, pop-ups closed on turn-off
// and loss, pictures that fade in, book their step and reset the page.
#include <gtest/gtest.h>

#include "app/account/parent_data.h"
#include "item_doubles.h"
#include "page_builder.h"
#include "platform/engine/render/renderer.h"
#include "platform/tween/tweens.h"

namespace lp {
namespace {

using test::GazeTestScene;
using test::OutlineShown;
using test::PageBuilder;

class MediaPages : public ::testing::Test {
protected:
    void Run(double seconds) {
        // The margin keeps rounding from adding a frame when the time is a whole number of frames,
        // so a fade can be checked at its exact middle and end.
        for (double t = 0; t < seconds - 1e-9; t += GazeTestScene::kFrame) runtime.Step(GazeTestScene::kFrame);
    }

    // Must stay first: the scene and the builder are made from it, and are destroyed before it.
    Runtime runtime;
    GazeTestScene scene{runtime};
    PageBuilder build{runtime};
};

TEST_F(MediaPages, ASecondVideoStopsTheFirstAndTheOutlinesHideWhileOnePlays) {
    auto* page = build.Experience<VideoExperience>();
    auto* first = build.Item<test::VideoPanel>("First");
    auto* second = build.Item<test::VideoPanel>("Second");
    // The experience and all its items are in place before this call, so the checks below see a
    // complete page.
    build.Wake();
    ASSERT_EQ(page->videoArray().entries().size(), 2u);
    ASSERT_EQ(first->control, page) << "each panel knows its experience before its first frame";

    // Nothing is playing yet, so the request to stop the current video finds no panel and the
    // first one's stops stays 0.
    first->Clicked();
    EXPECT_TRUE(first->videoPlaying());
    EXPECT_FALSE(OutlineShown(first));
    EXPECT_FALSE(OutlineShown(second));
    EXPECT_FALSE(first->GetComponent<Renderer>()->enabled()) << "a panel's surface waits for its video";

    // The click first stops the first panel, taking its stops from 0 to 1 and showing the
    // outlines, then marks the second as playing and hides them again.
    second->Clicked();
    EXPECT_FALSE(first->videoPlaying());
    EXPECT_EQ(first->stops, 1);
    EXPECT_TRUE(second->videoPlaying());
    EXPECT_FALSE(OutlineShown(first)) << "shown when the first stopped, hidden again for the second";
    EXPECT_FALSE(OutlineShown(second));

    page->TurnOffCurrentVideo();
    EXPECT_FALSE(second->videoPlaying());
    EXPECT_TRUE(OutlineShown(first));
    EXPECT_TRUE(OutlineShown(second));
    // The turn-off has been asked for three times by now: with none playing, with the first and
    // with the second. The first panel's count moved just once.
    EXPECT_EQ(first->stops, 1) << "only the playing panel is stopped";
}

TEST_F(MediaPages, TurningAVideoPageOffStopsThePlayingVideoHidesTheReticleAndThePanels) {
    auto* page = build.Experience<VideoExperience>();
    auto* video = build.Item<test::VideoPanel>("Video");
    build.Wake();
    page->TurnOnExperience();
    EXPECT_TRUE(scene.reticleShown());
    video->Clicked();
    page->TurnOffExperience();
    EXPECT_FALSE(video->videoPlaying());
    EXPECT_FALSE(scene.reticleShown());
    EXPECT_FALSE(video->gameObject()->activeSelf());
    // Turning on has to bring back the panel that the turn-off deactivated; otherwise the loss
    // below would have nothing to hide.
    page->TurnOnExperience();
    EXPECT_TRUE(video->gameObject()->activeSelf());
    page->TargetLost();
    EXPECT_FALSE(video->gameObject()->activeSelf()) << "each panel handles the loss itself";
    EXPECT_FALSE(scene.reticleShown());
}

TEST_F(MediaPages, OneSoundAtATimeAndAResetStopsIt) {
    auto* page = build.Experience<AudioExperience>();
    auto* first = build.Item<test::AudioIcon>("First");
    auto* second = build.Item<test::AudioIcon>("Second");
    build.Wake();
    // The page is never turned on here: Clicked acts on the item directly, so the sounds can be
    // tested without it.
    first->Clicked();
    second->Clicked();
    EXPECT_FALSE(first->audioPlaying());
    EXPECT_TRUE(second->audioPlaying());
    EXPECT_FALSE(OutlineShown(first));
    // The reset reaches the playing icon's Stop, which shows the outlines again but does not
    // deactivate the object.
    page->ResetExperience();
    EXPECT_FALSE(second->audioPlaying());
    EXPECT_TRUE(OutlineShown(first));
    EXPECT_TRUE(second->gameObject()->activeSelf()) << "a reset only stops; the icons stay";
}

TEST_F(MediaPages, APopupOpensOnAClickAndClosesWhenThePageTurnsOffOrIsLost) {
    auto* page = build.Experience<PopupExperience>();
    auto* popup = build.Item<test::PopupPanel>("Popup", 1);
    build.Wake();
    page->TurnOnExperience();
    // Turning the page on does not open the pop-up, which was closed when it was bound.
    EXPECT_FALSE(popup->pivot()->activeSelf());
    // The second round starts on the page the first one turned off. That works because a click
    // opens the panel directly, and activeSelf reads the panel's own flag, whatever the state of
    // its parents.
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "turned off");
        popup->Clicked();
        ASSERT_TRUE(popup->pivot()->activeSelf());
        page->ResetExperience();
        EXPECT_TRUE(popup->pivot()->activeSelf()) << "a reset leaves a pop-up open";
        if (lost) page->TargetLost();
        else page->TurnOffExperience();
        EXPECT_FALSE(popup->pivot()->activeSelf());
        EXPECT_FALSE(scene.reticleShown());
    }
}

class PicturePages : public MediaPages {
protected:
    // The flag and all the parts are set before Wake, and the page is turned on afterwards, so a
    // test can click a picture at once.
    void Build(bool resetOnComplete) {
        page = build.Experience<ImageExperience>();
        page->resetOnComplete = resetOnComplete;
        // The loop variable is a reference to the array slot, so assigning to it fills pictures,
        // and its address minus the start of the array gives the index: 0 for Picture0, 1 for
        // Picture1.
        for (test::PictureItem*& picture : pictures) {
            picture = build.Item<test::PictureItem>("Picture" + std::to_string(&picture - pictures), 1);
            // The picture starts transparent, with three different colour values, so a fade that
            // touched another channel would show.
            picture->transform()->GetChild(1)->gameObject()->AddComponent<SpriteRenderer>()->color = Color{1, 0.5f, 0.25f, 0};
            // Sits on the item's own object, because the click looks for it there. Its two names
            // come back as the experiment and step of the booked entry.
            RecordProgress* recorder = picture->gameObject()->AddComponent<RecordProgress>();
            recorder->expName = "Colours";
            recorder->stepNum = "Picture" + std::to_string(&picture - pictures);
        }
        build.Wake();
        page->TurnOnExperience();
        ParentData::state().parent = backend::User{"P1", "p@example.org"};
    }
    float Alpha(int i) const { return pictures[i]->pictureRenderer()->color.a; }

    ImageExperience* page = nullptr;
    test::PictureItem* pictures[2] = {};
};

TEST_F(PicturePages, APictureFadesInBooksItsStepAndResetsThePageWhenItResetsOnCompletion) {
    Build(true);
    pictures[0]->Clicked();
    EXPECT_FALSE(OutlineShown(pictures[1]));
    Run(0.5);
    // The fade lasts fadeTime, one second, and is linear, so half a second gives an alpha of 0.5.
    EXPECT_NEAR(Alpha(0), 0.5f, 1e-4f);
    EXPECT_EQ(pictures[0]->pictureRenderer()->color.g, 0.5f) << "only the alpha moves";
    // The step is booked at the end of the fade, not at the click.
    EXPECT_TRUE(ParentData::state().waitingSteps.empty());
    // Reaches the full second, where the step is booked, the item's callback runs and the page
    // resets.
    Run(0.5);
    ASSERT_EQ(ParentData::state().waitingSteps.size(), 1u);
    EXPECT_EQ(ParentData::state().waitingSteps[0].experiment, "Colours");
    EXPECT_EQ(ParentData::state().waitingSteps[0].step, "Picture0");
    EXPECT_EQ(Alpha(0), 0.f) << "the reset makes every picture transparent again";
    EXPECT_EQ(pictures[0]->pictureRenderer()->color.r, 1.f);
    EXPECT_EQ(pictures[0]->completions, 1);
    EXPECT_TRUE(pictures[0]->gameObject()->activeSelf()) << "turned off and on again";
    // Long enough for another whole fade, so a completion that ran again would be counted.
    Run(1.0);
    EXPECT_EQ(pictures[0]->completions, 1) << "the completion runs once";
}

TEST_F(PicturePages, WithoutResetOnCompletionThePictureStaysAndItsItemStaysBusy) {
    Build(false);
    pictures[1]->Clicked();
    Run(1.5);
    EXPECT_EQ(Alpha(1), 1.f);
    // The step is booked even though the item's callback is not called, which is why completions
    // stays 0 and the item stays busy below.
    EXPECT_EQ(ParentData::state().waitingSteps.size(), 1u);
    EXPECT_EQ(pictures[1]->completions, 0);
    EXPECT_TRUE(pictures[1]->animatingImage);
    // Turning the page off does what the missing completion did not: it clears the busy flag
    // through turnOffParticles and makes the picture transparent.
    page->TurnOffExperience();
    EXPECT_FALSE(pictures[1]->animatingImage);
    EXPECT_EQ(Alpha(1), 0.f);
}

TEST_F(PicturePages, LosingThePageDuringAFadeCancelsItAndBooksNothing) {
    Build(true);
    pictures[0]->Clicked();
    Run(0.5);
    // Copied before the loss, so the later check asks about this very fade, whatever id the page
    // holds by then.
    const int fade = page->leanID();
    ASSERT_TRUE(Tweens::Get().IsTweening(fade));
    page->TargetLost();
    EXPECT_FALSE(Tweens::Get().IsTweening(fade));
    EXPECT_EQ(Alpha(0), 0.f);
    // A loss leaves the item inactive, unlike a reset on completion, after which it is active
    // again.
    EXPECT_FALSE(pictures[0]->gameObject()->activeSelf());
    // Runs past the moment the fade would have ended, so a completion that survived the cancel
    // would show up.
    Run(1.0);
    EXPECT_TRUE(ParentData::state().waitingSteps.empty());
    EXPECT_EQ(pictures[0]->completions, 0);
}

TEST_F(PicturePages, AStepWhoseRecorderWentBeforeTheFadeEndedIsSkipped) {
    Build(true);
    pictures[0]->Clicked();
    // The click has already handed this recorder to the fade, which is still running when the
    // recorder goes.
    runtime.DestroyImmediate(pictures[0]->GetComponent<RecordProgress>());
    Run(1.0);
    EXPECT_TRUE(ParentData::state().waitingSteps.empty());
    // Just the booking is skipped; the fade still ends and the item's callback still runs.
    EXPECT_EQ(pictures[0]->completions, 1);
}

}  // namespace
}  // namespace lp

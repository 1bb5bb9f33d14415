// Media items on a page, with a signed-in child so booked steps land in the store: one video
// of an experience at a time, a damaged clip beside working ones, the 360-video doorway,
// sounds, fading pictures, pop-ups, the presenter and the timeline that takes over the page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/account/account_fixture.h"
#include "app/account/record_progress.h"
#include "app/account/record_progress_assist.h"
#include "app/interaction/interactive_audio.h"
#include "app/interaction/interactive_image.h"
#include "app/interaction/interactive_popup.h"
#include "app/interaction/interactive_science_popup.h"
#include "app/interaction/interactive_timeline.h"
#include "app/interaction/interactive_video.h"
#include "app/interaction/interactive_video360.h"
#include "app/interaction/media_item_hosts.h"
#include "app/vr/gaze_test_scene.h"
#include "app/vr/stereo_vr_helper.h"
#include "platform/engine/load_error.h"
#include "platform/engine/render/material.h"
#include "platform/engine/services/log.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/media/audio_manager.h"
#include "platform/media/video_clip.h"
#include "platform/media/video_player.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/timeline/playable_director.h"
#include "platform/timeline/timeline_asset.h"
#include "platform/tween/tweens.h"
#include "support/case_name.h"
#include "support/media_files.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using test::GazeTestScene;

// The page experiences below stand in for the real kinds with the parts of their behaviour the
// items rely on: stopping the playing sibling and showing or hiding every outline.
template <class Base>
class QuietExperience : public Base {
protected:
    void TurnOnExperienceBehavior() override { ++turnedOn; }
    void TurnOffExperienceBehavior() override { ++turnedOff; }
    void ResetExperienceBehavior() override {}
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override {}

public:
    int turnedOn = 0, turnedOff = 0;
};

class VideoHost : public QuietExperience<VideoItemHost> {
public:
    // Takes down each ManageVideoParticles argument in call order, so a test can check that
    // outlines came back before they were hidden again.
    std::vector<bool> outlineCalls;

    void TurnOffCurrentVideo() override {
        // The argument `true` makes the search include items on inactive objects. Only a playing
        // item is turned off, so idle siblings get no needless state change.
        for (InteractiveVideo* item : GetComponentsInChildren<InteractiveVideo>(true))
            if (item->videoPlaying()) item->TurnOffVideo();
    }
    void ManageVideoParticles(bool state) override {
        outlineCalls.push_back(state);
        for (InteractiveVideo* item : GetComponentsInChildren<InteractiveVideo>(true)) {
            if (GameObject* outline = item->Outline()) outline->SetActive(state);
            // Each item's surface is switched off, whatever `state` is, and with it that of the
            // item about to play; that item has to enable its own again when it has a frame to
            // show.
            if (auto* surface = item->GetComponent<Renderer>()) surface->SetEnabled(false);
        }
    }
};

class AudioHost : public QuietExperience<AudioItemHost> {
public:
    void TurnOffCurrentAudio() override {
        for (InteractiveAudio* item : GetComponentsInChildren<InteractiveAudio>(true))
            if (item->audioPlaying()) item->TurnOffAudio();
    }
    void ManageAudioParticles(bool state) override {
        for (InteractiveAudio* item : GetComponentsInChildren<InteractiveAudio>(true))
            if (GameObject* outline = item->Outline()) outline->SetActive(state);
    }
};

// Fades as the image experience does: alpha to 1, then the step, then (when it resets on
// completion) transparent again and the item's completion action.
class ImageHost : public QuietExperience<ImageItemHost> {
public:
    bool resetOnComplete = true;
    std::vector<bool> outlineCalls;

    // Only recorded: outlines on the page keep their state, so image tests check this list instead
    // of the outlines.
    void ManageImageParticles(bool state) override { outlineCalls.push_back(state); }
    void AnimateImage(SpriteRenderer* image, float time, const std::string&, ParticleSystem* particles,
                      RecordProgress* progress, Action onComplete) override {
        if (particles) particles->Play();
        // Target and recorder are kept as Ref because the fade ends frames later; Faded asks for
        // each again and skips whichever comes back null.
        sprite_ = image;
        recorder_ = progress;
        onComplete_ = std::move(onComplete);
        Tweens::Get().Alpha(image, 1.f, time).SetOnComplete([this] { Faded(); });
    }

private:
    void Faded() {
        // Booking comes before the reset check, so the step counts whether or not the picture is
        // cleared afterwards.
        if (RecordProgress* r = recorder_.get()) r->RegisterStepCompletion();
        // Without a reset the stored completion action is not called, so the item is not told that
        // the fade ended and stays busy.
        if (!resetOnComplete) return;
        if (SpriteRenderer* s = sprite_.get()) s->color.a = 0.f;
        // The action is moved out before it runs: it may start another fade that stores a new one,
        // and this order keeps that new action from being cleared.
        Invoke(std::exchange(onComplete_, nullptr));
    }
    Ref<SpriteRenderer> sprite_;
    Ref<RecordProgress> recorder_;
    Action onComplete_;
};

class TimelineHost : public QuietExperience<TimelineItemHost> {
public:
    // Kept for the test to call by hand; no timeline runs here, so the moment of its end is the
    // test's choice.
    Action completion;
    std::shared_ptr<TimelineAsset> played;
    void PlayTimeline(std::shared_ptr<TimelineAsset> timeline, Action onComplete) override {
        played = std::move(timeline);
        completion = std::move(onComplete);
    }
};

Routine Forever() {
    for (;;) co_await NextFrame();
}

class MediaItemsTest : public test::AccountTest {
protected:
    void SetUp() override {
        test::UseDummyAudioUnlessSet();
        RememberParentWithChildren({"Ada"});
        LoadScreen();
        Settle();
        ASSERT_EQ(ParentData::state().childDocumentId, "C1");
        // Built only now, after the account screen has loaded and settled, which is why the member
        // is an optional.
        scene.emplace(runtime);
        scene->LookAway();  // tests that click directly keep the gaze off the items
        // The names are markers: Shader() reads them back to tell which of the two materials an
        // item wears.
        videoMaterial->shader = "video";
        seeThruMaterial->shader = "seeThru";
    }

    std::shared_ptr<VideoClip> Clip(const std::string& name, double seconds = 1.0) {
        const auto path = content.root() / "clips" / name;
        // The file is written below the content root and then loaded by its path relative to that
        // root, so both names must keep the `clips/` part.
        std::filesystem::create_directories(path.parent_path());
        test::MakeClip(path, seconds, 32, 32, 8, false);
        return runtime.assets().Load<VideoClip>("clips/" + name);
    }

    // An experience object holding `Host`, inactive until the items under it are built.
    template <class Host>
    Host* Experience(const std::string& name) {
        GameObject* root = runtime.CreateGameObject(name);
        // Stays inactive when returned: the caller adds the items and settings and then calls
        // Activate, so that the items first come alive with everything in place.
        root->SetActive(false);
        return root->AddComponent<Host>();
    }
    // A box under `parent` with a first child "<name>/Outline".
    GameObject* ItemObject(const std::string& name, float x, PageExperience* parent) {
        GameObject* object = scene->Box(name, {x, 0.f, 10.f}, parent->gameObject());
        // Added straight after the box is made, so that it is the first child, which is the one an
        // item takes as its outline.
        runtime.CreateGameObject("Outline")->transform()->SetParent(object->transform(), false);
        return object;
    }
    RecordProgress* Recorder(GameObject* object, const std::string& step) {
        auto* recorder = object->AddComponent<RecordProgress>();
        recorder->appName = test::kAppName;
        recorder->expName = "Planets";
        // This text is what shows up in ExperimentViewedList once the step is booked, so tests can
        // tell by it which item was finished.
        recorder->stepNum = step;
        return recorder;
    }
    InteractiveVideo* Video(const std::string& name, float x, VideoHost* host, std::shared_ptr<VideoClip> clip) {
        GameObject* object = ItemObject(name, x, host);
        object->AddComponent<MeshRenderer>()->SetSharedMaterial(seeThruMaterial);
        auto* player = object->AddComponent<VideoPlayer>();
        // With play on awake the clip would start when the page is activated, before a click.
        player->playOnAwake = false;
        player->SetClip(std::move(clip));
        Recorder(object, name);
        auto* item = object->AddComponent<InteractiveVideo>();
        item->SetVideoControl(host);
        return item;
    }
    static void Activate(PageExperience* experience) { experience->gameObject()->SetActive(true); }

    // The steps booked for the child so far, as the stored record lists them.
    std::string Booked() const {
        // There is no record until a first step is booked; the empty text then makes a substring
        // check fail rather than dereference null.
        const backend::Fields* record = DocumentOf("AppExpProgress");
        return record ? backend::TextOf(record->at("Experiments")) : "";
    }
    static std::string Shader(const Component* item) {
        const auto& material = item->GetComponent<Renderer>()->sharedMaterial();
        return material ? material->shader : "";
    }
    static bool OutlineShown(const InteractiveItem* item) { return item->Outline()->activeSelf(); }
    // Frames until `done` holds, at most `limit`.
    template <class Done>
    void StepUntil(Done done, int limit = 40) {
        // Running out of frames is not reported here, so callers check the state again afterwards.
        for (int i = 0; i < limit && !done(); ++i) scene->Step();
    }

    std::optional<GazeTestScene> scene;
    std::shared_ptr<Material> videoMaterial = std::make_shared<Material>();
    std::shared_ptr<Material> seeThruMaterial = std::make_shared<Material>();
};

// ---- InteractiveVideo -----------------------------------------------------------------------

TEST_F(MediaItemsTest, ASecondVideoStopsTheFirstThenPlaysToItsEndAndBooksItsStep) {
    auto* host = Experience<VideoHost>("Videos");
    host->videoPlayerMaterial = videoMaterial;
    host->seeThruMaterial = seeThruMaterial;
    // This clip runs for two seconds so that it is cut short by the second click and does not
    // reach its end, which would book Mars.
    InteractiveVideo* first = Video("Mars", -6.f, host, Clip("first.mp4", 2.0));
    InteractiveVideo* second = Video("Venus", 6.f, host, Clip("second.mp4", 1.0));
    Activate(host);
    ASSERT_TRUE(first->video());
    EXPECT_EQ(first->Outline()->name, "Outline");

    scene->Gaze(first, 5);
    ASSERT_TRUE(first->videoPlaying());
    EXPECT_TRUE(first->IsTriggered());
    EXPECT_FALSE(scene->reticleShown());
    EXPECT_EQ(Shader(first), "video");
    // Opening the clip may take some frames after the click, so videoPlaying() can be true before
    // the player has a picture; wait for the player itself.
    StepUntil([&] { return first->videoPlayer()->isPlaying() && first->videoPlayer()->isPrepared(); });
    ASSERT_TRUE(first->videoPlayer()->isPrepared());
    EXPECT_TRUE(first->GetComponent<Renderer>()->enabled()) << "shown once its first frame is there";
    EXPECT_FALSE(OutlineShown(first));
    EXPECT_FALSE(OutlineShown(second));

    host->outlineCalls.clear();
    scene->Gaze(second, 6);
    ASSERT_TRUE(second->videoPlaying());
    // The first stopped (outlines shown, see-through surface), then the outlines hid for the second.
    EXPECT_THAT(host->outlineCalls, ElementsAre(true, false));
    EXPECT_FALSE(first->videoPlaying());
    EXPECT_FALSE(first->IsTriggered());
    EXPECT_FALSE(first->videoPlayer()->isPlaying());
    EXPECT_EQ(Shader(first), "seeThru");
    EXPECT_EQ(Shader(second), "video");
    EXPECT_FALSE(OutlineShown(first));
    EXPECT_FALSE(OutlineShown(second));

    // Ends while still looked at: idle, the reticle back but still remembering it.
    StepUntil([&] { return !second->videoPlaying(); });
    EXPECT_FALSE(second->videoPlaying());
    EXPECT_FALSE(second->IsTriggered());
    // The end of one video brings the outlines back on the whole page, since they go through the
    // host.
    EXPECT_TRUE(OutlineShown(first));
    EXPECT_TRUE(OutlineShown(second));
    EXPECT_EQ(Shader(second), "seeThru");
    EXPECT_TRUE(scene->reticleShown());
    // Because the reticle remembers the item, the ring does not fill again while the gaze rests on
    // it, so a finished video does not replay by itself.
    EXPECT_TRUE(scene->reticle->previousGazeInteraction() == GazeTarget(second));
    // Both brackets are in the expected text, so a list with Mars beside Venus would not match.
    EXPECT_THAT(Booked(), ::testing::HasSubstr(R"("ExperimentViewedList":["Venus"])")) << "the stopped first is not booked";
}

TEST_F(MediaItemsTest, ADamagedClipLogsItsFileAndGoesIdleWhileTheOtherVideoPlays) {
    auto* host = Experience<VideoHost>("Videos");
    host->videoPlayerMaterial = videoMaterial;
    host->seeThruMaterial = seeThruMaterial;
    // The clip is loaded while its file is still good and the file is overwritten afterwards, so
    // the damage shows up in playback and not in loading.
    auto damaged = Clip("damaged.mp4");
    test::WriteRandomBytes(content.root() / "clips" / "damaged.mp4", 5000);
    InteractiveVideo* broken = Video("Mars", -6.f, host, damaged);
    InteractiveVideo* working = Video("Venus", 6.f, host, Clip("working.mp4"));
    Activate(host);

    scene->Gaze(broken, 5);
    StepUntil([&] { return !broken->videoPlaying(); });
    EXPECT_FALSE(broken->videoPlaying());
    EXPECT_FALSE(broken->IsTriggered()) << "clickable again";
    EXPECT_TRUE(OutlineShown(broken));
    EXPECT_TRUE(scene->reticleShown());
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, "clips/damaged.mp4"));

    scene->Gaze(working, 6);
    ASSERT_TRUE(working->videoPlaying());
    StepUntil([&] { return !working->videoPlaying(); });
    EXPECT_FALSE(working->videoPlaying());
    EXPECT_THAT(Booked(), ::testing::HasSubstr(R"("ExperimentViewedList":["Venus"])")) << "only the watched clip";
}

// A timeline on the panel instead of a video; no recorder, so nothing is booked.
TEST_F(MediaItemsTest, AVideoItemWithoutAPlayerPlaysItsDirectorsTimeline) {
    // An empty track list is enough, because only the duration counts here: the item goes idle
    // when the director's second is up.
    content.Write("timelines/panel.timeline.json", R"({ "duration": 1, "tracks": [] })");
    auto* host = Experience<VideoHost>("Videos");
    GameObject* object = ItemObject("Panel", 0.f, host);
    auto* director = object->AddComponent<PlayableDirector>();
    director->playOnAwake = false;
    director->SetPlayableAsset(runtime.assets().Load<TimelineAsset>("timelines/panel.timeline.json"));
    auto* item = object->AddComponent<InteractiveVideo>();
    item->SetVideoControl(host);
    Activate(host);
    ASSERT_FALSE(item->video());
    EXPECT_EQ(item->director(), director);

    item->Clicked();
    scene->Step();
    EXPECT_TRUE(director->isPlaying());
    EXPECT_TRUE(item->videoPlaying());
    StepUntil([&] { return !item->videoPlaying(); });
    EXPECT_FALSE(item->videoPlaying());
    EXPECT_FALSE(director->isPlaying());
    EXPECT_TRUE(OutlineShown(item));
    EXPECT_EQ(DocumentOf("AppExpProgress"), nullptr);
}

// Turning a video off ends every routine of the shared scheduler, except during a hand-off;
// then its own play routine is left running too, and must neither book nor restart the video.
TEST_F(MediaItemsTest, AVideoTurnedOffDuringAHandOffLeavesTheSchedulerRunningAndBooksNothing) {
    auto* host = Experience<VideoHost>("Videos");
    InteractiveVideo* item = Video("Mars", 0.f, host, Clip("clip.mp4"));
    Activate(host);
    // The same item goes through both rounds, so the first also shows that turning it off leaves
    // it ready for another click.
    for (const bool handOff : {true, false}) {
        SCOPED_TRACE(handOff ? "hand-off" : "on the page");
        StereoVRHelper::transitioning() = handOff;
        // An unrelated routine acts as the probe: a full stop of the scheduler ends it, and a stop
        // limited to the video leaves it alone.
        const RoutineHandle other = RoutineScheduler::Get().Run(Forever());
        item->Clicked();
        StepUntil([&] { return item->videoPlayer()->isPlaying(); });
        ASSERT_TRUE(item->videoPlayer()->isPrepared());
        item->TurnOffVideo();
        EXPECT_EQ(RoutineScheduler::Get().IsRunning(other), handOff);
        // Enough frames for the one-second clip to have ended, so a play routine that was left
        // running has had its chance to book the step.
        scene->Step(8);  // past the clip's end
        EXPECT_FALSE(item->videoPlaying());
        EXPECT_FALSE(item->videoPlayer()->isPlaying());
        EXPECT_EQ(DocumentOf("AppExpProgress"), nullptr);
        // After the hand-off round the probe and anything left of the play routine are still
        // scheduled; clearing them keeps the second round from inheriting them.
        RoutineScheduler::Get().StopAll();
    }
    StereoVRHelper::transitioning() = false;
    item->TargetLost();
    EXPECT_FALSE(item->gameObject()->activeSelf());
}

// ---- InteractiveVideo360 -------------------------------------------------------------------

class Video360Host : public QuietExperience<Video360ItemHost> {
public:
    std::vector<std::pair<float, std::shared_ptr<VideoClip>>> played;  // rotation at the time, clip
    // The rotation is read at the moment of the call, so the stored pair shows that the item sets
    // it on the host before it asks for the video.
    void PlayVideo(std::shared_ptr<VideoClip> clip) override { played.emplace_back(CorrectiveRotation, std::move(clip)); }
};

TEST_F(MediaItemsTest, A360DoorwayHandsItsClipAndRotationOverAndLeavesItsStepForTheNextScene) {
    auto* host = Experience<Video360Host>("Doorways");
    GameObject* object = ItemObject("Doorway", 0.f, host);
    Recorder(object, "Comet");
    auto* item = object->AddComponent<InteractiveVideo360>();
    item->videoClip = Clip("room.mp4");
    // This is the item's value; the host has a CorrectiveRotation of its own, which the item has
    // to fill with 35.
    item->CorrectiveRotation = 35.f;
    item->SetPageExperience(host);
    Activate(host);

    item->Clicked();
    ASSERT_EQ(host->played.size(), 1u);
    EXPECT_EQ(host->played[0].first, 35.f);
    EXPECT_EQ(host->played[0].second, item->videoClip);
    // Unlike a video on the page, a doorway has no end to wait for here, so at the click its step
    // passes to a recorder that the assist holds.
    const RecordProgress* floater = RecordProgressAssist::instance()->floatingRecorder();
    ASSERT_NE(floater, nullptr);
    EXPECT_EQ(floater->stepNum, "Comet");
    EXPECT_EQ(DocumentOf("AppExpProgress"), nullptr) << "booked by the 360-video scene, not here";
    EXPECT_FALSE(item->IsTriggered());
}

// ---- InteractiveAudio -----------------------------------------------------------------------

TEST_F(MediaItemsTest, ASecondSoundStopsTheFirstAndAnUnknownSoundGoesIdleAtOnce) {
    test::MakeTone(content.root() / "audio" / "long.wav", 3.0, test::SoundFormat::Wav);
    // Both names share one file, so the checks below can tell the sounds apart by name alone.
    // `Missing` has no entry.
    content.Write("audio.json", R"({ "items": [ { "name": "Long", "clip": { "asset": "audio/long.wav" } },
                                                { "name": "Also", "clip": { "asset": "audio/long.wav" } } ] })");
    auto* audio = runtime.CreateGameObject("Audio")->AddComponent<AudioManager>();
    audio->LoadAudioData("audio.json");
    auto* host = Experience<AudioHost>("Sounds");
    std::vector<InteractiveAudio*> items;
    for (const char* id : {"Long", "Also", "Missing"}) {
        auto* item = ItemObject(id, -6.f + 6.f * static_cast<float>(items.size()), host)->AddComponent<InteractiveAudio>();
        item->audioID = id;
        item->SetAudioControl(host);
        items.push_back(item);
    }
    Activate(host);

    items[0]->Clicked();
    EXPECT_TRUE(audio->IsPlaying("Long"));
    EXPECT_TRUE(items[0]->audioPlaying());
    // The third item was not clicked; its hidden outline shows that a click hides the outlines of
    // the page and not only its own.
    EXPECT_FALSE(OutlineShown(items[2]));
    items[1]->Clicked();
    EXPECT_FALSE(audio->IsPlaying("Long"));
    EXPECT_FALSE(items[0]->audioPlaying());
    EXPECT_TRUE(audio->IsPlaying("Also"));
    EXPECT_TRUE(items[1]->IsTriggered());

    items[2]->Clicked();
    EXPECT_FALSE(audio->IsPlaying("Also"));
    // An unknown name is not refused at the click: the previous sound stops and the item counts as
    // playing until the next frame brings it back to idle.
    EXPECT_TRUE(items[2]->audioPlaying());
    scene->Step();
    EXPECT_FALSE(items[2]->audioPlaying());
    EXPECT_FALSE(items[2]->IsTriggered());
    for (InteractiveAudio* item : items) EXPECT_TRUE(OutlineShown(item)) << item->name();
    EXPECT_TRUE(scene->reticleShown());
}

// ---- InteractiveImage -----------------------------------------------------------------------

struct FadeCase {
    std::string what;
    // Traced for both: with a reset alpha reaches 1, goes back to 0 and the completion action
    // turns the page on, giving 0, idle and 1. Without it alpha stays at 1, the item stays busy
    // and the count is 0.
    bool resetOnComplete;
    bool busyAfter;
    float alphaAfter;
    int turnedOnAfter;
};

class InteractiveImageFade : public MediaItemsTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(InteractiveImageFade, FadesInBooksItsStepAndResetsOnlyWhenAsked) {
    const FadeCase& c = GetParam();
    auto* host = Experience<ImageHost>("Pictures");
    host->resetOnComplete = c.resetOnComplete;
    GameObject* object = ItemObject("Picture", 0.f, host);
    auto* item = object->AddComponent<InteractiveImage>();
    item->image = object->AddComponent<SpriteRenderer>();
    item->image->color.a = 0.f;
    item->fadeTime = 1.f;
    Recorder(object, "Mars");
    Activate(host);

    item->Clicked();
    EXPECT_TRUE(item->animatingImage());
    EXPECT_FALSE(item->IsTriggered());
    EXPECT_FALSE(scene->reticleShown());
    EXPECT_THAT(host->outlineCalls, ElementsAre(false));
    // Two steps lie inside the one-second fade and five in all are past it, so alpha is between
    // its ends here and settled after the next three.
    scene->Step(2);
    EXPECT_GT(item->image->color.a, 0.f);
    EXPECT_LT(item->image->color.a, 1.f);
    scene->Step(3);
    EXPECT_EQ(item->image->color.a, c.alphaAfter);
    EXPECT_EQ(item->animatingImage(), c.busyAfter);
    EXPECT_EQ(host->turnedOn, c.turnedOnAfter);
    EXPECT_THAT(Booked(), ::testing::HasSubstr(R"("ExperimentViewedList":["Mars"])"));

    // No effect is assigned in this test, so the call must cope with that; it also frees the item
    // that had no reset.
    item->turnOffParticles();
    EXPECT_FALSE(item->animatingImage());
}

INSTANTIATE_TEST_SUITE_P(
    InteractiveImage, InteractiveImageFade,
    ::testing::Values(FadeCase{"reset on completion turns the page back on", true, false, 0.f, 1},
                      FadeCase{"without a reset the picture stays and the item stays busy", false, true, 1.f, 0}),
    test::CaseName{});

TEST_F(MediaItemsTest, TurningAPictureOffStopsAndClearsItsEffect) {
    auto* host = Experience<ImageHost>("Pictures");
    GameObject* object = ItemObject("Picture", 0.f, host);
    auto* item = object->AddComponent<InteractiveImage>();
    item->image = object->AddComponent<SpriteRenderer>();
    item->particles = runtime.CreateGameObject("Sparkles")->AddComponent<ParticleSystem>();
    Activate(host);
    item->Clicked();
    // Live particles are added by hand because no frame is stepped; without them a count of 0
    // below could hold even if nothing were cleared.
    item->particles->Emit(5);
    ASSERT_TRUE(item->particles->isPlaying());

    item->turnOffParticles();
    EXPECT_FALSE(item->particles->isPlaying());
    EXPECT_EQ(item->particles->particleCount(), 0);
    EXPECT_FALSE(item->animatingImage());
}

// ---- InteractivePopup -----------------------------------------------------------------------

TEST_F(MediaItemsTest, APopupSwingsOpenAndClosesOnReset) {
    auto* host = Experience<QuietExperience<PopupItemHost>>("Popups");
    GameObject* object = ItemObject("Popup", 0.f, host);
    GameObject* panel = runtime.CreateGameObject("Panel");
    panel->transform()->SetParent(object->transform(), false);
    auto* item = object->AddComponent<InteractivePopup>();
    item->pivot = panel;
    item->targetRotation = {0.f, 90.f, 0.f};
    item->popupAnimationTime = 1.f;
    Activate(host);
    EXPECT_FALSE(panel->activeSelf()) << "closed on creation";

    item->Clicked();
    EXPECT_TRUE(panel->activeSelf());
    // After three of the five steps covering the one-second swing, the panel is past its 90
    // degrees; it comes back to them by the end.
    scene->Step(3);
    EXPECT_GT(panel->transform()->localEulerAngles().y, 90.5f) << "overshoots on the way";
    scene->Step(2);
    EXPECT_NEAR(panel->transform()->localEulerAngles().y, 90.f, 1e-3f);

    // Clicked again it swings to the same place.
    item->Clicked();
    scene->Step(5);
    // The target is an angle to reach, not an amount to add: a second swing of 90 would have ended
    // at 180.
    EXPECT_NEAR(panel->transform()->localEulerAngles().y, 90.f, 1e-3f);

    // A reset puts the rotation back as well as hiding the panel, so that the next opening starts
    // from the closed position.
    item->ResetState();
    EXPECT_FALSE(object->activeSelf());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(panel->transform()->localRotation == Quaternion::identity);

    scene->reticle->ToggleOnOff(false);
    item->EndHovering();
    EXPECT_TRUE(scene->reticleShown());
}

// ---- InteractiveSciencePopup ----------------------------------------------------------------

TEST_F(MediaItemsTest, ThePresenterStepsToItsAnchorPlaysAndReturnsWhenThePageIsLost) {
    content.Write("timelines/talk.timeline.json", R"({ "duration": 1, "tracks": [] })");
    auto* host = Experience<QuietExperience<ScienceItemHost>>("Science");
    GameObject* object = ItemObject("Presenter", 0.f, host);
    GameObject* professor = runtime.CreateGameObject("Professor");
    professor->transform()->SetPosition({1.f, 2.f, 3.f});
    GameObject* anchor = runtime.CreateGameObject("Anchor");
    anchor->transform()->SetPosition({4.f, 5.f, 6.f});
    auto* director = runtime.CreateGameObject("Director")->AddComponent<PlayableDirector>();
    director->playOnAwake = false;
    auto* item = object->AddComponent<InteractiveSciencePopup>();
    item->professor = professor->transform();
    item->professorAnchor = anchor->transform();
    // The director sits on an object of its own, so the item gets it and the timeline by this call
    // rather than from its own components.
    item->InitPlayableAssets(director, runtime.assets().Load<TimelineAsset>("timelines/talk.timeline.json"));
    Activate(host);

    item->Clicked();
    EXPECT_EQ(professor->transform()->position(), (Vector3{4.f, 5.f, 6.f}));
    EXPECT_TRUE(director->isPlaying());
    EXPECT_EQ(director->playableAsset(), item->playableAsset());
    EXPECT_FALSE(scene->reticleShown());

    item->TargetLost();
    // The item has kept the place the presenter stood in before the click, since (1, 2, 3) is not
    // handed to it anywhere.
    EXPECT_EQ(professor->transform()->position(), (Vector3{1.f, 2.f, 3.f}));
    item->ResetExperience();
    EXPECT_FALSE(director->isPlaying());
    EXPECT_FALSE(professor->activeSelf());
}

// ---- InteractiveTimeline --------------------------------------------------------------------

TEST_F(MediaItemsTest, ATimelineItemTurnsEveryExperienceOnItsObjectOffThenOnWhenItsTimelineEnds) {
    auto* host = Experience<TimelineHost>("Timeline");
    // A second experience on the same object that knows nothing of the item: the click has to
    // reach it through the object and not through the item's own host.
    auto* neighbour = host->gameObject()->AddComponent<QuietExperience<PopupItemHost>>();
    auto* item = ItemObject("Item", 0.f, host)->AddComponent<InteractiveTimeline>();
    content.Write("timelines/story.timeline.json", R"({ "duration": 1, "tracks": [] })");
    item->timeline = runtime.assets().Load<TimelineAsset>("timelines/story.timeline.json");
    Activate(host);
    // Given by hand, since the click below does not come from the gaze; without it the empty
    // memory afterwards would prove nothing.
    scene->reticle->SetPreviousGazeInteraction(item);

    item->Clicked();
    EXPECT_EQ(host->turnedOff, 1);
    EXPECT_EQ(neighbour->turnedOff, 1);
    EXPECT_EQ(host->played, item->timeline);
    EXPECT_FALSE(scene->reticle->previousGazeInteraction());
    ASSERT_TRUE(host->completion);
    EXPECT_EQ(host->turnedOn, 0);
    host->completion();
    EXPECT_EQ(host->turnedOn, 1);
    EXPECT_EQ(neighbour->turnedOn, 1);
}

// ---- authored settings ----------------------------------------------------------------------

// A page scene with one item; a bad reference in it is reported by file and JSON path.
struct BadReference {
    std::string what;
    std::string item;  // the item's component JSON
    // A JSON pointer that has to match exactly, while `problem` need only occur somewhere in the
    // message.
    std::string path;
    std::string problem;
};

class MediaItemBadReference : public MediaItemsTest, public ::testing::WithParamInterface<BadReference> {};

TEST_P(MediaItemBadReference, FailsToLoadNamingTheFileAndTheSetting) {
    const BadReference& bad = GetParam();
    // The item is the second object and holds one component, so each expected path starts with
    // /objects/1/components/0 and ends in the setting's name. `Plain` exists so that a reference
    // can find its object and still miss the component.
    content.Scene("Page", R"({ "name": "Page", "objects": [
        { "name": "Plain" },
        { "name": "Item", "components": [ )" + bad.item + R"( ] } ] })");
    try {
        runtime.scenes().LoadSceneNow("Page");
        FAIL() << "loaded " << bad.what;
    } catch (const LoadError& e) {
        // Only part of the file name is compared, as the reported path may have the content folder
        // in front.
        EXPECT_NE(e.file().find("Page.json"), std::string::npos) << e.what();
        EXPECT_EQ(e.jsonPath(), bad.path) << e.what();
        EXPECT_NE(e.problem().find(bad.problem), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    MediaItems, MediaItemBadReference,
    ::testing::Values(
        BadReference{"a picture that is not a sprite",
                     R"({ "type": "InteractiveImage", "image": { "ref": "Plain", "component": "SpriteRenderer" } })",
                     "/objects/1/components/0/image", "SpriteRenderer"},
        BadReference{"a pop-up panel that is not there", R"({ "type": "InteractivePopup", "pivot": { "ref": "Gone" } })",
                     "/objects/1/components/0/pivot", "Gone"},
        BadReference{"a 360 clip that is not there",
                     R"({ "type": "InteractiveVideo360", "videoClip": { "asset": "clips/gone.mp4" } })",
                     "/objects/1/components/0/videoClip", "clips/gone.mp4"},
        BadReference{"a presenter given as a timeline",
                     R"({ "type": "InteractiveSciencePopup", "professor": { "asset": "timelines/x.timeline.json" } })",
                     "/objects/1/components/0/professor", "expected a reference"}),
    test::CaseName{});

}  // namespace
}  // namespace lp

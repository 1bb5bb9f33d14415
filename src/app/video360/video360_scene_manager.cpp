/*
 * Start prepares the player and hands begin to the fade; begin shows the back button and starts
 * PlayCycle, which waits on the player's state. Back does not leave the scene itself: it sets
 * backBtnTriggered_ and stops the player, which lets PlayCycle's waits end and take the one exit
 * path. That flag, tested again after the fade-out, decides whether the step is booked.
 */
#include "app/video360/video360_scene_manager.h"

#include "app/account/record_progress_assist.h"
#include "app/shell/screen_fade.h"
#include "app/video360/video_scene_steps.h"
#include "app/vr/scene_hand_over.h"
#include "app/vr/vr_back_button.h"
#include "app/vr/vr_scene_exit.h"
#include "platform/engine/registry.h"
#include "platform/media/video_clip.h"
#include "platform/media/video_player.h"

namespace lp {

std::shared_ptr<VideoClip>& Video360SceneManager::video() { return SceneHandOver::video(); }

void Video360SceneManager::Start() {
    VideoPlayer* screen = player.get();
    if (screen) {
        // A clip left in video() replaces the player's own; with none left the player keeps its
        // clip. It is set before Prepare so that the right clip is made ready.
        if (video()) screen->SetClip(video());
        screen->Prepare();
    }
    auto begin = [self = Ref<Video360SceneManager>(this)] {
        if (!self) return;
        ShowBackButton([self] {
            if (self) self->Back();
        });
        self->StartCoroutine(self->PlayCycle());
    };
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeIn(begin);
    else begin();
}

// A click on the back button before the clip is ready ends the wait too, so a clip that never
// becomes ready cannot hold the child in the scene.
Routine Video360SceneManager::PlayCycle() {
    co_await WaitUntil([this] { return backBtnTriggered_ || (player && player->isPrepared()); });
    // The player is fetched again because it may have gone during the wait; after a back click
    // Play is skipped and the exit follows at once.
    if (VideoPlayer* screen = player.get(); screen && !backBtnTriggered_) {
        screen->Play();
        co_await WaitWhile([this] { return player && player->isPlaying(); });
    }
    HideBackButton();
    FadeOutThen([self = Ref<Video360SceneManager>(this)] {
        if (!self) return;
        if (!self->backBtnTriggered_)
            if (RecordProgressAssist* assist = RecordProgressAssist::instance()) assist->TriggerSave();
        LeaveForAR(*self, self->mainScene);
    });
}

void Video360SceneManager::Back() {
    StopAllAudio(0.f);
    HideBackButton();
    // Stop ends playing just as the clip's own end does, so this flag is what lets PlayCycle tell
    // the two apart.
    backBtnTriggered_ = true;
    if (VideoPlayer* screen = player.get()) screen->Stop();
}

namespace {
[[maybe_unused]] const auto registration = Register<Video360SceneManager>("Video360SceneManager")
    .About("Runs the 360-video scene: plays the page's 360 clip around the viewer, books the page's step when it "
           "has played to its end and returns to the AR scene; the VR back button leaves early without booking")
    .Field("player", &Video360SceneManager::player)
        .About("the video player that draws the 360 picture (on an inside sphere)")
    .Field("mainScene", &Video360SceneManager::mainScene)
        .About("the AR scene to return to").Naming(NameOf::Scene)
    .StateProperty("backBtnTriggered", [](const Video360SceneManager& m) { return m.backBtnTriggered(); })
    .StateProperty("video", [](const Video360SceneManager&) { return Video360SceneManager::video(); });
}  // namespace

}  // namespace lp

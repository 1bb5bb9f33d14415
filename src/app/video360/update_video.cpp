/*
 * Carries a video scene from start to exit as a chain of coroutines. Start prepares the clip and
 * launches Experience, which waits for the player and the fade, then shows the back button and
 * runs Intro; that plays the timeline and hands over to PlayVideo. Back sets a flag that
 * PlayWhenReady reads before it saves progress. The component may vanish during a wait, so the
 * routines hold Refs and test them on resuming.
 */
#include "app/video360/update_video.h"

#include "app/account/record_progress_assist.h"
#include "app/shell/screen_fade.h"
#include "app/video360/video_scene_steps.h"
#include "app/vr/scene_hand_over.h"
#include "app/vr/vr_scene_exit.h"
#include "platform/engine/registry.h"
#include "platform/media/video_clip.h"
#include "platform/media/video_player.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/timeline/playable_director.h"

namespace lp {

void UpdateVideo::Start() {
    if (VideoPlayer* player = video.get()) {
        // The clip is set before Prepare so that the handed-over video is the one prepared;
        // without one the player keeps its own.
        if (SceneHandOver::labVideo()) player->SetClip(SceneHandOver::labVideo());
        player->Prepare();
    }
    RoutineScheduler::Get().Run(Experience(Ref<UpdateVideo>(this)));
}

Routine UpdateVideo::Experience(Ref<UpdateVideo> self) {
    // The wait also ends when the component is gone, so it cannot poll forever; the check after
    // the delay then leaves.
    co_await WaitUntil([self] { return !self || (self->video && self->video->isPrepared()); });
    const ScreenFade* fade = ScreenFade::Instance();
    co_await WaitSeconds(fade ? fade->timeBeforeFadeIn : 0.f);
    if (!self) co_return;
    auto begin = [self] {
        if (!self) return;
        ShowBackButton([self] {
            if (self) self->Back();
        });
        RoutineScheduler::Get().Run(Intro(self));
    };
    // Looked up again because the fade found before the delay may be gone by now. Without a fade
    // the scene begins at once.
    if (ScreenFade* screenFade = ScreenFade::Instance()) screenFade->FadeIn(begin);
    else begin();
}

Routine UpdateVideo::Intro(Ref<UpdateVideo> self) {
    if (PlayableDirector* intro = self->director.get()) {
        intro->Play();
        co_await WaitWhile([self] { return self && self->director && self->director->isPlaying(); });
    }
    if (self) self->PlayVideo(self->video.get());
}

void UpdateVideo::PlayVideo(VideoPlayer* player) {
    RoutineScheduler::Get().Run(PlayWhenReady(Ref<UpdateVideo>(this), Ref<VideoPlayer>(player)));
}

Routine UpdateVideo::PlayWhenReady(Ref<UpdateVideo> self, Ref<VideoPlayer> player) {
    co_await WaitUntil([player] { return !player || player->isActiveAndEnabled(); });
    co_await WaitUntil([player] { return !player || player->isPrepared(); });
    if (!self || !player) co_return;
    player->Play();
    // Once the user has chosen to leave, starting the video no longer saves progress.
    if (!self->backBtnTriggered_)
        if (RecordProgressAssist* assist = RecordProgressAssist::instance()) assist->TriggerSave();
}

void UpdateVideo::Back() {
    backBtnTriggered_ = true;
    StopAllAudio(0.5f);
    if (VideoPlayer* player = video.get()) player->Stop();
    FadeOutThen([self = Ref<UpdateVideo>(this)] {
        StopAllAudio(0.f);
        HideBackButton();
        if (!self) return;
        // PlayWhenReady may have started the player during the fade-out, after the first Stop.
        if (VideoPlayer* player = self->video.get()) player->Stop();
        LeaveForAR(*self, self->arScene);
    });
}

namespace {
[[maybe_unused]] const auto registration = Register<UpdateVideo>("UpdateVideo")
    .About("Runs the single-video scene: an optional intro timeline, then the video a VR item left (or its own), "
           "booking the page's step as it starts; only the VR back button leaves")
    .Field("video", &UpdateVideo::video)
        .About("the player of the scene's video")
    .Field("director", &UpdateVideo::director)
        .About("the intro timeline played before the video (may be none)")
    .Field("arScene", &UpdateVideo::arScene)
        .About("the AR scene to return to").Naming(NameOf::Scene)
    .StateProperty("backBtnTriggered", [](const UpdateVideo& u) { return u.backBtnTriggered(); })
    .Op("PlayVideo", &UpdateVideo::PlayVideo);
}  // namespace

}  // namespace lp

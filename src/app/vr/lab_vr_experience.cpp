/*
 * Runs the scene as a chain of routines: Awake picks the media and starts StartUp, which waits for
 * the video and the fade-in and then runs Play, which waits for the video to end and fades out to
 * EndOfVideo. Back can cut in from the button that Start shows. The routines and callbacks hold a
 * Ref instead of this, because the component may be gone when they resume. backBtnTriggered_ tells
 * EndOfVideo whether to book.
 */
#include "app/vr/lab_vr_experience.h"

#include "app/account/record_progress_assist.h"
#include "app/shell/screen_fade.h"
#include "app/vr/lab_vr_data.h"
#include "app/vr/scene_hand_over.h"
#include "app/vr/vr_back_button.h"
#include "app/vr/vr_scene_exit.h"
#include "platform/engine/registry.h"
#include "platform/media/video_player.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/timeline/playable_director.h"

namespace lp {

std::shared_ptr<LabVRData>& LabVRExperience::labVRData() { return SceneHandOver::labVRData(); }

// Without a lab left by a page the scene shows its own authored video and whiteboard.
void LabVRExperience::Awake() {
    if (const LabVRData* lab = labVRData().get()) {
        if (VideoPlayer* player = videoPlayer.get()) player->SetClip(lab->VideoClip());
        if (PlayableDirector* board = whiteboard.get()) board->SetPlayableAsset(lab->Whiteboard());
    }
    RoutineScheduler::Get().Run(StartUp(Ref<LabVRExperience>(this)));
}

void LabVRExperience::Start() {
    if (VrBackButton* button = VrBackButton::instance()) button->ShowVRBackButton([self = Ref<LabVRExperience>(this)] {
        if (self) self->Back();
    });
}

Routine LabVRExperience::StartUp(Ref<LabVRExperience> self) {
    if (VideoPlayer* player = self->videoPlayer.get()) player->Prepare();
    // Also ends when the component is gone, so the routine does not wait on a dead scene.
    co_await WaitUntil([self] { return !self || (self->videoPlayer && self->videoPlayer->isPrepared()); });
    co_await WaitSeconds(1.2);
    if (!self) co_return;
    // Without a ScreenFade the flag is set at once; otherwise the wait below would never end.
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeIn([self] {
        if (self) self->fadedIn_ = true;
    });
    else self->fadedIn_ = true;
    co_await WaitUntil([self] { return !self || self->fadedIn_; });
    if (self) RoutineScheduler::Get().Run(Play(self));
}

Routine LabVRExperience::StartWhiteboardAfter(Ref<LabVRExperience> self, float seconds) {
    co_await WaitSeconds(seconds);
    if (PlayableDirector* board = self ? self->whiteboard.get() : nullptr) board->Play();
}

Routine LabVRExperience::Play(Ref<LabVRExperience> self) {
    const LabVRData* lab = labVRData().get();
    // The handle is kept so that leaving can stop a whiteboard still waiting for its delay;
    // without a lab the delay is 0.
    self->whiteboardDelay_ = RoutineScheduler::Get().Run(StartWhiteboardAfter(self, lab ? lab->IntroDelay() : 0.f));
    if (VideoPlayer* player = self->videoPlayer.get()) player->Play();
    co_await WaitWhile([self] { return self && self->videoPlayer && self->videoPlayer->isPlaying(); });
    if (!self) co_return;
    if (VrBackButton* button = VrBackButton::instance()) button->HideVRBackButton();
    FadeOutThen([self] {
        if (self) self->EndOfVideo();
    });
}

void LabVRExperience::StopMedia() {
    if (PlayableDirector* board = whiteboard.get()) board->Stop();
    if (VideoPlayer* player = videoPlayer.get()) player->Stop();
}

void LabVRExperience::EndOfVideo() {
    StopAllAudio(0.f);
    if (VrBackButton* button = VrBackButton::instance()) button->gameObject()->SetActive(false);
    // With a delay of 10 s and a video of 5 s the board may not have started yet; left running,
    // the routine could play it after StopMedia.
    RoutineScheduler::Get().Stop(whiteboardDelay_);
    StopMedia();
    if (!backBtnTriggered_)
        if (RecordProgressAssist* assist = RecordProgressAssist::instance()) assist->TriggerSave();
    LeaveForAR(*this, arScene);
}

// Stopping the video also ends the play routine's wait: it fades out too and, the back button
// having been clicked, returns without booking.
void LabVRExperience::Back() {
    // Set before the video stops: Play's wait ends on that, and EndOfVideo reads the flag to
    // decide on the save.
    backBtnTriggered_ = true;
    RoutineScheduler::Get().Stop(whiteboardDelay_);
    StopMedia();
    StopAllAudio(0.5f);
    FadeOutThen([self = Ref<LabVRExperience>(this)] {
        // Comes before the test of self, so the sound stops even if the component went away during
        // the fade.
        StopAllAudio(0.f);
        if (!self) return;
        if (VrBackButton* button = VrBackButton::instance()) button->gameObject()->SetActive(false);
        // A click during StartUp does not stop that routine, so Play may have begun the media
        // during the fade; this second stop catches it.
        self->StopMedia();
        LeaveForAR(*self, self->arScene);
    });
}

namespace {
[[maybe_unused]] const auto registration = Register<LabVRExperience>("LabVRExperience")
    .About("Runs the lab VR scene: plays the lab's video with its whiteboard, books the page's step when the video "
           "has played and returns to the AR scene; the VR back button leaves early without booking")
    .Field("videoPlayer", &LabVRExperience::videoPlayer)
        .About("plays the lab's video")
    .Field("whiteboard", &LabVRExperience::whiteboard)
        .About("plays the lab's whiteboard timeline")
    .Field("arScene", &LabVRExperience::arScene)
        .About("the AR scene to return to").Naming(NameOf::Scene)
    .StateProperty("backBtnTriggered", [](const LabVRExperience& l) { return l.backBtnTriggered(); })
    .StateProperty("labVRData", [](const LabVRExperience&) { return LabVRExperience::labVRData(); });
}  // namespace

}  // namespace lp

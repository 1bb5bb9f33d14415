/*
 * Sets up the room in StartRoom once the screen fade is over, then leaves the playing to the
 * panels and the background loop. Panels reach back through TurnOffCurrentVideo, which finds the
 * busy one by its videoPlaying flag. Leaving runs from Back through the fade-out to OnComplete,
 * which silences the sounds and heads for the AR scene.
 */
#include "app/video360/vr_video_control.h"

#include "app/shell/screen_fade.h"
#include "app/video360/video_scene_steps.h"
#include "app/video360/vr_video.h"
#include "app/vr/gyro_controller.h"
#include "app/vr/stereo_vr_helper.h"
#include "app/vr/vr_scene_exit.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"
#include "platform/media/audio_source.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {
void SwitchOffGyroscope(GameObject* camera) {
    if (GyroController* controller = camera ? camera->GetComponent<GyroController>() : nullptr) controller->SetEnabled(false);
}
}  // namespace

void VRVideoControl::Awake() {
    videoArray_.clear();
    for (VRVideo* panel : GetComponentsInChildren<VRVideo>(true)) videoArray_.emplace_back(panel);
}

void VRVideoControl::Start() { StartCoroutine(StartRoom()); }

Routine VRVideoControl::StartRoom() {
    if (StereoVRHelper* rig = StereoVRHelper::Instance()) mainCamera_ = Ref<GameObject>(rig->mainCamera());
    if (ScreenFadeRuns()) co_await WaitWhile(ScreenFadeRuns);
    ShowBackButton([self = Ref<VRVideoControl>(this)] {
        if (self) self->Back();
    });
    // Until this runs a panel has no control, and a click on it would play it without turning off
    // another.
    for (const Ref<VRVideo>& panel : videoArray_)
        if (VRVideo* v = panel.get()) v->SetVideoControl(this);
    if (audioSource) RoutineScheduler::Get().Run(BackgroundLoop(Ref<VRVideoControl>(this)));
}

// Each play is a new routine, so stopping the scheduler's routines ends the loop for good.
Routine VRVideoControl::BackgroundLoop(Ref<VRVideoControl> self) {
    if (AudioSource* sound = self->audioSource.get()) sound->SetTime(0);
    // The delay precedes each play, the first included: with loopDelay 2 and a 10-second sound,
    // plays start about 2 and 14 seconds in.
    co_await WaitSeconds(self->loopDelay);
    AudioSource* sound = self ? self->audioSource.get() : nullptr;
    if (!sound) co_return;
    sound->Play();
    co_await WaitWhile([self] { return self && self->audioSource && self->audioSource->isPlaying(); });
    if (self) RoutineScheduler::Get().Run(BackgroundLoop(self));
}

void VRVideoControl::TurnOffCurrentVideo() {
    for (const Ref<VRVideo>& panel : videoArray_) {
        VRVideo* v = panel.get();
        if (!v) continue;
        LogInfo(v->name() + "is playing: " + (v->videoPlaying() ? "True" : "False"));
        if (v->videoPlaying()) v->TurnOffVideo();
    }
}

void VRVideoControl::Back() {
    Tweens::Get().PauseAll();
    // Both halts come before the fade is requested, so they hit what the room was running and not
    // what the fade starts.
    RoutineScheduler::Get().StopAll();
    FadeOutThen([self = Ref<VRVideoControl>(this)] {
        if (!self) return;
        // StopAll ended the panel's Play routine but touched neither its videoPlaying flag nor its
        // player, so the panel is still found here and its video stopped.
        self->TurnOffCurrentVideo();
        SwitchOffGyroscope(self->mainCamera());
        self->OnComplete();
    });
}

void VRVideoControl::OnComplete() {
    StopAllAudio(0.f);
    // Ending the loop's routine does not stop a sound already playing, so the source is stopped on
    // its own.
    if (AudioSource* sound = audioSource.get()) sound->Stop();
    HideBackButton();
    LeaveForAR(*this, arScene);
}

namespace {
[[maybe_unused]] const auto registration = Register<VRVideoControl>("VRVideoControl")
    .About("Runs a room of VRVideo panels with an optional looping background sound; only the VR back button "
           "leaves, for the AR scene")
    .Field("arScene", &VRVideoControl::arScene)
        .About("the AR scene to return to").Naming(NameOf::Scene)
    .Field("loopDelay", &VRVideoControl::loopDelay)
        .About("seconds before each play of the background sound")
    .Field("audioSource", &VRVideoControl::audioSource)
        .About("the background sound (may be none)")
    .StateProperty("panels", [](const VRVideoControl& c) { return static_cast<int>(c.videoArray().size()); })
    .Op("OnComplete", &VRVideoControl::OnComplete)
    .Op("TurnOffCurrentVideo", &VRVideoControl::TurnOffCurrentVideo);
}  // namespace

}  // namespace lp

/*
 * Turns a dwell click into a play run on the shared scheduler, with videoPlaying_ marking a panel
 * that is busy. Awake hooks Click to the panel's ReticleInteraction; Click has the control stop
 * the busy panel, then runs Play. Play holds a Ref to its panel and tests it after each wait,
 * since the panel may go meanwhile.
 */
#include "app/video360/vr_video.h"

#include "app/interaction/reticle_interaction.h"
#include "app/video360/vr_video_control.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/media/video_player.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {

void VRVideo::Awake() {
    reticleInteraction_ = Ref<ReticleInteraction>(GetComponent<ReticleInteraction>());
    if (ReticleInteraction* interaction = reticleInteraction_.get())
        interaction->SetClickAction([self = Ref<VRVideo>(this)] {
            if (self) self->Click();
        });
}

void VRVideo::SetVideoControl(VRVideoControl* control) { master_ = Ref<VRVideoControl>(control); }

void VRVideo::Click() {
    // This must come before Run: TurnOffVideo stops every routine of the scheduler, so in the
    // other order it could stop the new Play as well. A click on the panel that is playing
    // restarts it.
    if (VRVideoControl* control = master_.get()) control->TurnOffCurrentVideo();
    RoutineScheduler::Get().Run(Play(Ref<VRVideo>(this)));
}

Routine VRVideo::Play(Ref<VRVideo> self) {
    // Set before Prepare, so a panel still getting ready already counts as playing and
    // TurnOffCurrentVideo stops it too.
    self->videoPlaying_ = true;
    if (VideoPlayer* player = self->video.get()) player->Prepare();
    co_await WaitUntil([self] { return !self || (self->video && self->video->isPrepared()); });
    if (!self) co_return;
    if (VideoPlayer* player = self->video.get()) player->Play();
    co_await WaitWhile([self] { return self && self->video && self->video->isPlaying(); });
    if (!self) co_return;
    self->TurnOffVideo();  // stops this routine too, once this step is done
    self->videoPlaying_ = false;
    if (GazeReticle* reticle = GazeReticle::instance()) {
        reticle->ToggleOnOff(true);
        reticle->Reset();
    }
}

void VRVideo::TurnOffVideo() {
    // Cleared here because a Play cut short by StopAll never reaches its own last lines.
    videoPlaying_ = false;
    RoutineScheduler::Get().StopAll();
    if (VideoPlayer* player = video.get()) player->Stop();
}

namespace {
[[maybe_unused]] const auto registration = Register<VRVideo>("VRVideo")
    .About("A video panel of a VRVideoControl's room, started by a dwell click on its ReticleInteraction")
    .Field("video", &VRVideo::video)
        .About("the panel's video player")
    .StateProperty("videoPlaying", [](const VRVideo& v) { return v.videoPlaying(); })
    .StateProperty("master", [](const VRVideo& v) { return Ref<VRVideoControl>(v.master()); })
    .Op("SetVideoControl", &VRVideo::SetVideoControl)
    .Op("TurnOffVideo", &VRVideo::TurnOffVideo);
}  // namespace

}  // namespace lp

/*
 * A click claims the panel and starts the Play() routine, which prepares and plays the media,
 * waits for its end and passes on to PlaybackEnded() for booking and clean-up. TurnOffVideo() is
 * the common way back to idle, reached from a natural end, a lost page or a direct call. Each run
 * of Play() remembers the value of playCount_ it started with and gives up once that has moved on.
 * Whether the item uses a video player or a director is settled once, at binding.
 */
#include "app/interaction/interactive_video.h"

#include <string>

#include "app/account/record_progress.h"
#include "app/interaction/media_item_hosts.h"
#include "app/vr/gaze_reticle.h"
#include "app/vr/stereo_vr_helper.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/renderer.h"
#include "platform/media/video_player.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/timeline/playable_director.h"

namespace lp {

void InteractiveVideo::BindPageExperience() {
    pageExperience = GetComponentInParent<VideoItemHost>();
    videoPlayer_ = GetComponent<VideoPlayer>();
    // Fixed here for the item's lifetime: a VideoPlayer on the object wins, and a director is
    // looked up only when there is none.
    video_ = videoPlayer_.alive();
    if (video_) {
        // A damaged clip never prepares or ends early; the play routine must not wait on it.
        errorToken_ = videoPlayer_->errorReceived.Subscribe(
            [self = Ref<InteractiveVideo>(this)](VideoPlayer*, const std::string&) {
                if (InteractiveVideo* item = self.get()) item->clipFailed_ = true;
            });
    } else {
        director_ = GetComponent<PlayableDirector>();
    }
    TakeOutline();
}

void InteractiveVideo::OnDestroy() {
    // The subscription exists only if a player was found at binding, and a player already gone
    // needs no unsubscribing.
    if (VideoPlayer* player = videoPlayer_.get()) player->errorReceived.Unsubscribe(errorToken_);
}

void InteractiveVideo::ClickedBehavior() {
    if (videoPlaying_) return;
    VideoItemHost* control = videoExperience_.get();
    // The other video is turned off before this one is marked or started, because an item's
    // TurnOffVideo() can stop all the scheduler's routines and switch the particles on again.
    if (control) control->TurnOffCurrentVideo();
    videoPlaying_ = true;
    if (control) control->ManageVideoParticles(false);
    SetIsTriggered(true);
    GazeReticle::ToggleInstance(false);
    // Only real video needs the player material; a director's timeline leaves the surface alone at
    // this point.
    if (video_ && control) SetSurface(control->videoPlayerMaterial);
    RoutineScheduler::Get().Run(Play());
}

Routine InteractiveVideo::Play() {
    const Ref<InteractiveVideo> self(this);
    // For example, a first click makes playCount_ and run both 1. A turn-off raises the count to
    // 2, so over() is true from then on, even if a later click starts run 3.
    const uint32_t run = ++playCount_;
    // Turned off during a hand-off, the routine outlives the turn-off; it must not then book
    // the unwatched video or play it again.
    const auto over = [self, run] { return !self || self->playCount_ != run; };
    // Cleared before Prepare(), so a failure from an earlier run is forgotten while one reported
    // during this run still counts.
    clipFailed_ = false;
    if (video_) {
        const Ref<VideoPlayer> player = videoPlayer_;
        if (!player) co_return;
        player->Prepare();
        // over() is tested first and covers a destroyed item, which is why reading
        // self->clipFailed_ at the end is valid. The same order holds after each wait: members are
        // touched only once over() has been ruled out.
        co_await WaitUntil([over, self, player] { return over() || !player || player->isPrepared() || self->clipFailed_; });
        if (over() || !player) co_return;
        if (!clipFailed_) {
            if (Renderer* surface = GetComponent<Renderer>()) surface->SetEnabled(true);
            player->Play();
            co_await WaitWhile([over, player] { return !over() && player && player->isPlaying(); });
            if (over()) co_return;
        }
    } else {
        const Ref<PlayableDirector> timeline = director_;
        if (!timeline) co_return;
        timeline->Play();
        co_await WaitWhile([over, timeline] { return !over() && timeline && timeline->isPlaying(); });
        if (over()) co_return;
    }
    // A damaged clip still gets the full clean-up but books no step. On the director path nothing
    // sets clipFailed_, so a timeline that runs out counts as watched.
    PlaybackEnded(!clipFailed_);
}

void InteractiveVideo::PlaybackEnded(bool watched) {
    if (watched)
        if (RecordProgress* progress = GetComponent<RecordProgress>()) progress->RegisterStepCompletion();
    if (GameObject* idle = outline.get()) idle->SetActive(true);
    videoPlaying_ = false;
    if (GazeReticle* reticle = GazeReticle::instance()) {
        reticle->ToggleOnOff(true);
        // If the gaze has already left the item, the reticle's remembered target is cleared; while
        // it is still on the item, that memory is kept.
        if (!isHovering) reticle->SetPreviousGazeInteraction(nullptr);
    }
    // Kept last because it can stop the scheduler's routines, and the Play() making this call is
    // one of them.
    TurnOffVideo();
}

void InteractiveVideo::TurnOffVideo() {
    // Makes a Play() still waiting end itself, which matters when the StopAll() below is skipped.
    ++playCount_;
    videoPlaying_ = false;
    SetIsTriggered(false);
    // During a hand-off the scheduler runs the transition into the next scene.
    if (!StereoVRHelper::transitioning()) RoutineScheduler::Get().StopAll();
    if (VideoPlayer* player = videoPlayer_.get()) player->Stop();
    if (PlayableDirector* timeline = director_.get()) timeline->Stop();
    VideoItemHost* control = videoExperience_.get();
    if (GameObject* idle = outline.get()) {
        idle->SetActive(true);
        // As with the outline, particles return only for an item that has one.
        if (control) control->ManageVideoParticles(true);
    }
    if (control) SetSurface(control->seeThruMaterial);
}

void InteractiveVideo::TargetLost() {
    // Must run while the references are still in use for the idle look; the object is hidden once
    // media and surface are back to rest.
    TurnOffVideo();
    gameObject()->SetActive(false);
}

void InteractiveVideo::SetSurface(const std::shared_ptr<Material>& material) {
    if (Renderer* surface = GetComponent<Renderer>()) surface->SetSharedMaterial(material);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveVideo>("InteractiveVideo")
    .About("A video panel of a VideoExperience: plays the VideoPlayer on its object when chosen (books a step with a "
           "RecordProgress beside it)")
    .Base<InteractiveItem>()
    .Within<VideoItemHost>()
    .StateProperty("videoPlaying", [](const InteractiveVideo& v) { return v.videoPlaying(); })
    .StateProperty("video", [](const InteractiveVideo& v) { return v.video(); })
    .Op("SetVideoControl", &InteractiveVideo::SetVideoControl)
    .Op("TurnOffVideo", &InteractiveVideo::TurnOffVideo);
}  // namespace

}  // namespace lp

/*
 * Drives a page's video panels as one group. Awake gathers the panels and Start hands each of them
 * this object as its host, through which a panel can stop whatever is playing and switch the
 * page's outlines. The gaze reticle is shown when the experience turns on and hidden when it turns
 * off or the page is lost.
 */
#include "app/ar/experiences/video_experience.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/renderer.h"

namespace lp {

void VideoExperience::Awake() { videoArray_.Find(*this); }

void VideoExperience::Start() {
    videoArray_.ForEach([this](InteractiveItem&, IVideoItem& video) { video.SetVideoControl(this); });
}

void VideoExperience::TurnOffCurrentVideo() {
    videoArray_.ForEach([](InteractiveItem&, IVideoItem& video) {
        if (video.videoPlaying()) video.TurnOffVideo();
    });
}

void VideoExperience::ManageVideoParticles(bool state) {
    videoArray_.ForEach([state](InteractiveItem& item, IVideoItem&) {
        if (GameObject* outline = item.Outline()) outline->SetActive(state);
        if (Renderer* surface = item.GetComponent<Renderer>()) surface->SetEnabled(false);
    });
    SetOutlinesOfKinds(*this, {"InteractiveVideo360", "InteractiveVR", "InteractiveVRLab", "InteractiveTimeline", "InteractiveImage"},
                       state);
}

void VideoExperience::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    videoArray_.SetActive(true);
}

void VideoExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    // Videos stop while their panels are still active; deactivating the panels comes last.
    TurnOffCurrentVideo();
    videoArray_.SetActive(false);
}

void VideoExperience::TargetLostBehavior() {
    GazeReticle::ToggleInstance(false);
    // Unlike a turn-off, a lost page leaves the panels active, and each one handles the loss
    // itself.
    videoArray_.ForEach([](InteractiveItem& item, IVideoItem&) { item.TargetLost(); });
}

namespace {
[[maybe_unused]] const auto registration = Register<VideoExperience>("VideoExperience")
    .About("A page of video panels (the InteractiveVideos below it), one playing at a time")
    .Base<VideoItemHost>()
    .StateProperty("videoArray", [](const VideoExperience& e) { return e.videoArray().items(); });
}  // namespace

}  // namespace lp

/*
 * Sends the child from a page into the 360-degree video scene. Awake collects the page's items and
 * makes this object their host, and turning the experience on shows them. PlayVideo then switches
 * the page off, runs the transition effect and, in the effect's callback, stores the clip and yaw
 * before asking for Scene360.
 */
#include "app/ar/experiences/video_experience360.h"

#include <utility>

#include "app/ar/experience_control.h"
#include "app/ar/experiences/particle_manager.h"
#include "app/interaction/interactive_video360.h"
#include "app/vr/gaze_reticle.h"
#include "app/vr/gyro_controller.h"
#include "app/vr/scene_hand_over.h"
#include "app/vr/stereo_vr_helper.h"
#include "platform/engine/registry.h"
#include "platform/media/video_clip.h"
#include "platform/tween/tweens.h"

namespace lp {

void VideoExperience360::Awake() {
    interactiveVideo360_.clear();
    for (InteractiveVideo360* item : GetComponentsInChildren<InteractiveVideo360>(true)) {
        interactiveVideo360_.emplace_back(item);
        item->SetPageExperience(this);
    }
}

void VideoExperience360::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    for (const Ref<InteractiveItem>& each : interactiveVideo360_)
        if (InteractiveItem* item = each.get()) item->gameObject()->SetActive(true);
    const ExperienceControl* control = GetComponent<ExperienceControl>();
    // Runs after the loop above, so the item is already active when it is clicked. With two items,
    // or with no ExperienceControl on this object, nothing is clicked and the child has to choose.
    if (interactiveVideo360_.size() == 1 && control && !control->usesReticle)
        if (InteractiveItem* only = interactiveVideo360_.front().get()) only->Clicked();
}

void VideoExperience360::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    for (const Ref<InteractiveItem>& each : interactiveVideo360_)
        if (InteractiveItem* item = each.get()) item->gameObject()->SetActive(false);
}

void VideoExperience360::TargetLostBehavior() {
    GazeReticle::ToggleInstance(false);
    if (ParticleManager* particles = ParticleManager::Instance()) particles->DisconnectFromExperience();
    Tweens::Get().Cancel(gameObject());
    TurnOffExperience();
}

void VideoExperience360::PlayVideo(std::shared_ptr<VideoClip> clip) {
    // Covers every experience on this object, this one included, so its own items are hidden here
    // too.
    for (PageExperience* experience : GetComponents<PageExperience>()) experience->TurnOffExperience();
    GazeReticle::ToggleInstance(false);
    PlayVortex();
    StereoVRHelper::transitioning() = true;
    DisconnectBackButton();
    // The callback holds a Ref instead of a bare this: if the page is destroyed before the
    // callback runs, it returns without touching the hand-over values or loading a scene. The
    // captured shared_ptr keeps the clip alive until then.
    RunTransitionEffect([self = Ref<VideoExperience360>(this), clip = std::move(clip)] {
        VideoExperience360* experience = self.get();
        if (!experience) return;
        GyroController::correctiveRotation() = experience->CorrectiveRotation;
        SceneHandOver::video() = clip;
        experience->LoadWhenReady(experience->Scene360);
    });
}

namespace {
[[maybe_unused]] const auto registration = Register<VideoExperience360>("VideoExperience360")
    .About("A page that sends the child into the 360-degree video scene with the film of the InteractiveVideo360 "
           "chosen")
    .Base<Video360ItemHost>()
    .Field("Scene360", &VideoExperience360::Scene360)
        .About("the 360-degree video scene to load").Naming(NameOf::Scene);
}  // namespace

}  // namespace lp

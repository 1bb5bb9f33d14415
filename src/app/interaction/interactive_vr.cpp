/*
 * A click begins the launch, fills the process-wide video slot, leaves the step with the recorder
 * and only then asks for the move to VR. The slot belongs to SceneHandOver, and labVideo() is a
 * reference to it, so assigning through it changes what the next scene finds.
 */
#include "app/interaction/interactive_vr.h"

#include "app/account/record_progress.h"
#include "app/ar/experiences/vr_launch_experience.h"
#include "app/vr/scene_hand_over.h"
#include "platform/engine/registry.h"
#include "platform/media/video_clip.h"

namespace lp {

std::shared_ptr<VideoClip>& InteractiveVR::labVideo() { return SceneHandOver::labVideo(); }

void InteractiveVR::BindPageExperience() {
    pageExperience = GetComponentInParent<VRExperience>();
    TakeOutline();
}

void InteractiveVR::ClickedBehavior() {
    VRLaunchExperience* launcher = BeginLaunch();
    // An item without a clip leaves the slot alone: after a doorway with film A, one with none
    // still hands over A.
    if (videoClip) labVideo() = videoClip;
    if (RecordProgress* progress = GetComponent<RecordProgress>()) progress->SetFloaterProgress();
    // Last, so that video and step are in place before the move starts. With no launcher they are
    // still written, but no move follows.
    if (launcher) launcher->TransitionToVR();
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveVR>("InteractiveVR")
    .About("A doorway into a VR scene on a VRExperience page: chosen, it turns the page off and hands the child over")
    .Base<VRLaunchItem>()
    .Within<VRExperience>()
    .Field("videoClip", &InteractiveVR::videoClip)
        .About("the film the VR scene plays; none keeps the one handed over before")
    .StateProperty("labVideo", [](const InteractiveVR&) {
        const std::shared_ptr<VideoClip>& clip = InteractiveVR::labVideo();
        // Reports the clip's path, or an empty string while no video has been handed over.
        return clip ? clip->path : std::string();
    });
}  // namespace

}  // namespace lp

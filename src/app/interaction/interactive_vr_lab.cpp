/*
 * A click begins the launch, stores this item's data set in the shared hand-over slot, leaves the
 * step with the recorder and finally requests the move to the lab.
 */
#include "app/interaction/interactive_vr_lab.h"

#include "app/account/record_progress.h"
#include "app/ar/experiences/vr_launch_experience.h"
#include "app/vr/lab_vr_data.h"
#include "app/vr/scene_hand_over.h"
#include "platform/engine/registry.h"

namespace lp {

void InteractiveVRLab::BindPageExperience() {
    pageExperience = GetComponentInParent<VRExperienceLab>();
    TakeOutline();
}

void InteractiveVRLab::ClickedBehavior() {
    VRLaunchExperience* launcher = BeginLaunch();
    // Written unconditionally, so an item with no data set empties the slot rather than keeping
    // what an earlier doorway left there.
    SceneHandOver::labVRData() = labVRData;
    if (RecordProgress* progress = GetComponent<RecordProgress>()) progress->SetFloaterProgress();
    // The launcher may be null, in which case the data and step are stored without a move. Keep
    // this call last, after everything the lab is to receive.
    if (launcher) launcher->TransitionToVR();
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveVRLab>("InteractiveVRLab")
    .About("A doorway into the lab scene on a VRExperienceLab page: chosen, it hands the lab its data set and the "
           "child over")
    .Base<VRLaunchItem>()
    .Within<VRExperienceLab>()
    .Field("labVRData", &InteractiveVRLab::labVRData)
        .About("the lab's data set: its film, whiteboard timeline and the delay between them");
}  // namespace

}  // namespace lp

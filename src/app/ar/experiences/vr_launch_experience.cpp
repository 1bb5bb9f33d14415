/*
 * Sends the child from a page into a VR scene or the lab scene. Awake keeps the launch items that
 * the subclass's IsOwnItem accepts and gives them this page, so that they can start the hand-off.
 * Turning the page on shows those items, or starts TransitionToVR directly when Awake found none.
 * Both versions of TransitionToVR prepare the page first and ask for vrScene only in the
 * transition effect's callback.
 */
#include "app/ar/experiences/vr_launch_experience.h"

#include "app/ar/experiences/particle_manager.h"
#include "app/interaction/interactive_vr.h"
#include "app/interaction/interactive_vr_lab.h"
#include "app/vr/gaze_reticle.h"
#include "app/vr/stereo_vr_helper.h"
#include "platform/engine/registry.h"
#include "platform/tween/tweens.h"

namespace lp {

void VRLaunchExperience::Awake() {
    items_.clear();
    for (InteractiveItem* item : GetComponentsInChildren<InteractiveItem>(true))
        if (IsOwnItem(*item)) {
            items_.emplace_back(item);
            // An item that passes IsOwnItem but is no IVRLaunchItem is still listed, and so shown
            // and hidden with the page; it just gets no page to call.
            if (auto* launcher = dynamic_cast<IVRLaunchItem*>(item)) launcher->SetPageExperience(this);
        }
}

void VRLaunchExperience::TurnOnExperienceBehavior() {
    for (const Ref<InteractiveItem>& each : items_)
        if (InteractiveItem* item = each.get()) item->gameObject()->SetActive(true);
    // Tests the list made in Awake, not how many items are still alive: an item destroyed since
    // then keeps its entry, so the page does not launch by itself.
    if (items_.empty()) TransitionToVR();
}

void VRLaunchExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    for (const Ref<InteractiveItem>& each : items_)
        if (InteractiveItem* item = each.get()) item->gameObject()->SetActive(false);
}

void VRLaunchExperience::TargetLostBehavior() {
    if (ParticleManager* particles = ParticleManager::Instance()) {
        // Tweens on the particle object are cancelled before it is disconnected from the page.
        Tweens::Get().Cancel(particles->gameObject());
        particles->DisconnectFromExperience();
    }
    for (const Ref<InteractiveItem>& each : items_)
        if (InteractiveItem* item = each.get()) item->TargetLost();
}

void VRExperience::TransitionToVR() {
    PlayVortex();
    StereoVRHelper::transitioning() = true;
    GazeReticle::ToggleInstance(false);
    DisconnectBackButton();
    // The Ref lets the callback find out whether the page still exists; if it is gone, no scene is
    // loaded. vrScene is read when the callback runs, not when the hand-off starts.
    RunTransitionEffect([self = Ref<VRExperience>(this)] {
        if (VRExperience* experience = self.get()) experience->LoadWhenReady(experience->vrScene);
    });
}

// The cast also accepts classes derived from InteractiveVR; for another kind of item it gives
// null, which becomes false.
bool VRExperience::IsOwnItem(const InteractiveItem& item) const { return dynamic_cast<const InteractiveVR*>(&item); }

void VRExperienceLab::TransitionToVR() {
    PlayVortex();
    GazeReticle::ToggleInstance(false);
    // The particle object may be inactive at this point, so it is switched on before
    // RunTransitionEffect is called.
    if (ParticleManager* particles = ParticleManager::Instance(); particles && !particles->gameObject()->activeSelf())
        particles->gameObject()->SetActive(true);
    DisconnectBackButton();
    StereoVRHelper::transitioning() = true;
    RunTransitionEffect([self = Ref<VRExperienceLab>(this)] {
        if (VRExperienceLab* experience = self.get()) experience->LoadWhenReady(experience->vrScene);
    });
}

bool VRExperienceLab::IsOwnItem(const InteractiveItem& item) const {
    return dynamic_cast<const InteractiveVRLab*>(&item);
}

namespace {
[[maybe_unused]] const auto base = Register<VRLaunchExperience>("VRLaunchExperience")
    .About("What the pages that send the child into a VR scene share")
    .Base<HandOffExperience>()
    .Field("vrScene", &VRLaunchExperience::vrScene)
        .About("the VR scene to load (a launch item sets its own)").Naming(NameOf::Scene)
    .Op("TransitionToVR", &VRLaunchExperience::TransitionToVR)
        .About("hands the child over to vrScene: sound, transition effect, fades, then the scene");
[[maybe_unused]] const auto vr = Register<VRExperience>("VRExperience")
    .About("A page that sends the child into a VR scene: through its InteractiveVR items, or at once when it has none")
    .Base<VRLaunchExperience>();
[[maybe_unused]] const auto lab = Register<VRExperienceLab>("VRExperienceLab")
    .About("A page that sends the child into the lab scene with one lab's data set, through its InteractiveVRLab items")
    .Base<VRLaunchExperience>();
}  // namespace

}  // namespace lp

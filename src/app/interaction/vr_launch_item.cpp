/*
 * Runs the click steps that the doorways into VR scenes share: the page's experiences go off, the
 * back button's image is disabled, the door deactivates, and a page experience that is a launcher
 * receives the door's scene.
 */
#include "app/interaction/vr_launch_item.h"

#include "app/ar/experiences/vr_launch_experience.h"
#include "app/shell/ar_back_button_anchor.h"
#include "platform/engine/registry.h"
#include "platform/engine/ui/image.h"

namespace lp {

VRLaunchExperience* VRLaunchItem::BeginLaunch() {
    PageExperience* page = pageExperience.get();
    if (page)
        for (PageExperience* each : page->GetComponents<PageExperience>()) each->TurnOffExperience();
    if (ARBackButtonAnchor* anchor = ARBackButtonAnchor::Instance())
        if (Image* button = anchor->GetComponentInChildren<Image>()) button->SetEnabled(false);
    gameObject()->SetActive(false);
    // dynamic_cast gives null for a null page as well as for a page of another type, so the caller
    // must test the result before using it.
    auto* launcher = dynamic_cast<VRLaunchExperience*>(page);
    if (launcher) launcher->vrScene = vrScene;
    return launcher;
}

namespace {
[[maybe_unused]] const auto registration = Register<VRLaunchItem>("VRLaunchItem")
    .About("What the doorways into VR scenes share: chosen, one turns its page off and hands the child over")
    .Base<InteractiveItem>()
    .Field("vrScene", &VRLaunchItem::vrScene)
        .About("the VR scene to load").Naming(NameOf::Scene)
    .Op("SetPageExperience", &VRLaunchItem::SetPageExperience);
}  // namespace

}  // namespace lp

/*
 * Performs the launch steps for whichever InteractiveItem is passed in, taking the page experience
 * and the scene as arguments instead of reading them from the item.
 */
#include "app/interaction/vr_launch_steps.h"

#include "app/ar/experiences/vr_launch_experience.h"
#include "app/shell/ar_back_button_anchor.h"
#include "platform/engine/ui/image.h"

namespace lp {

VRLaunchExperience* BeginVRLaunch(InteractiveItem& item, PageExperience* pageExperience, const std::string& vrScene) {
    if (pageExperience)
        for (PageExperience* each : pageExperience->GetComponents<PageExperience>()) each->TurnOffExperience();
    if (ARBackButtonAnchor* anchor = ARBackButtonAnchor::Instance())
        if (Image* button = anchor->GetComponentInChildren<Image>()) button->SetEnabled(false);
    item.gameObject()->SetActive(false);
    auto* launcher = dynamic_cast<VRLaunchExperience*>(pageExperience);
    // The scene is stored on a launcher only; otherwise the caller gets null.
    if (launcher) launcher->vrScene = vrScene;
    return launcher;
}

}  // namespace lp

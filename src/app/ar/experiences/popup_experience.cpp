/*
 * Collects the pop-up items once in Awake and passes the page's changes on to them, switching the
 * gaze reticle along with the page.
 */
#include "app/ar/experiences/popup_experience.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"

namespace lp {

void PopupExperience::Awake() { interactivePopups_.Find(*this); }

void PopupExperience::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    interactivePopups_.SetActive(true);
}

void PopupExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    // Only the pop-ups' state is reset; their objects stay active.
    interactivePopups_.ForEach([](InteractiveItem&, IPopupItem& popup) { popup.ResetState(); });
}

void PopupExperience::TargetLostBehavior() {
    GazeReticle::ToggleInstance(false);
    // A loss goes through each item's own TargetLost, so what is closed or kept is up to the item.
    interactivePopups_.ForEach([](InteractiveItem& item, IPopupItem&) { item.TargetLost(); });
}

namespace {
[[maybe_unused]] const auto registration = Register<PopupExperience>("PopupExperience")
    .About("A page of pop-up cards (the InteractivePopups below it) that swing open when chosen")
    .Base<PopupItemHost>()
    .StateProperty("interactivePopups", [](const PopupExperience& e) { return e.interactivePopups().items(); });
}  // namespace

}  // namespace lp

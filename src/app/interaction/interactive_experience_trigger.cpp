/*
 * The triggered flag links the methods: the click sets it and hovering reads it to hide the
 * reticle.
 */
#include "app/interaction/interactive_experience_trigger.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"

namespace lp {

void InteractiveExperienceTrigger::BindPageExperience() { pageExperience = GetComponentInParent<PageExperience>(); }

void InteractiveExperienceTrigger::HoveringBehavior() {
    if (IsTriggered()) GazeReticle::ToggleInstance(false);
}

// Shows the reticle whether or not the item is triggered, as hovering may have hidden it.
void InteractiveExperienceTrigger::EndHoveringBehavior() { GazeReticle::ToggleInstance(true); }

void InteractiveExperienceTrigger::ClickedBehavior() {
    SetIsTriggered(true);
    GazeReticle::ToggleInstance(false);
    // InteractiveItem::Clicked has already called ResetAllExceptThis for this experience, so it is
    // turned on after that reset.
    if (PageExperience* experience = pageExperience.get()) experience->TurnOnExperience();
}

// Stays triggered: the trigger fires at most once while its scene is loaded.
void InteractiveExperienceTrigger::TargetLost() { gameObject()->SetActive(false); }

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveExperienceTrigger>("InteractiveExperienceTrigger")
    .About("A gaze item that turns on the page experience above it, once")
    .Base<InteractiveItem>()
    .Within<PageExperience>();
}  // namespace

}  // namespace lp

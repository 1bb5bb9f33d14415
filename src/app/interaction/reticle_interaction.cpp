/*
 * Switches the shared gaze reticle on and off as the gaze enters and leaves an area, and runs a
 * stored action on a click. The triggered flag is only kept here for callers to set and read; none
 * of these handlers changes it.
 */
#include "app/interaction/reticle_interaction.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"

namespace lp {

void ReticleInteraction::Start() {
    // The toggle is static, so one area with this option set hides the reticle for the whole scene
    // at start.
    if (hideOnEndHovering) GazeReticle::ToggleInstance(false);
}

void ReticleInteraction::Hovering() { GazeReticle::ToggleInstance(true); }

void ReticleInteraction::EndHovering() {
    if (hideOnEndHovering) GazeReticle::ToggleInstance(false);
}

void ReticleInteraction::Clicked() { Invoke(clickAction_); }

namespace {
[[maybe_unused]] const auto registration = Register<ReticleInteraction>("ReticleInteraction")
    .About("An area that shows the gaze reticle while it is looked at")
    .Field("hideOnEndHovering", &ReticleInteraction::hideOnEndHovering)
        .About("hide the reticle again when the gaze leaves")
    .StateProperty("IsTriggered", [](const ReticleInteraction& r) { return r.IsTriggered(); })
    .Op("Hovering", &ReticleInteraction::Hovering)
    .Op("EndHovering", &ReticleInteraction::EndHovering)
    .Op("Clicked", &ReticleInteraction::Clicked)
    .Op("ClearClickAction", &ReticleInteraction::ClearClickAction);
}  // namespace

}  // namespace lp

/*
 * Hovering, EndHovering and Clicked do the work shared by gaze items and hand over to the
 * behaviour methods that each kind overrides. TakeOutline and the two busy helpers are for those
 * kinds to call from their own overrides.
 */
#include "app/interaction/interactive_item.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/transform.h"

namespace lp {

void InteractiveItem::Hovering() {
    HoveringBehavior();
    // Set after the behaviour here but cleared before it in EndHovering, so both behaviours
    // normally see false.
    isHovering = true;
}

void InteractiveItem::EndHovering() {
    isHovering = false;
    EndHoveringBehavior();
}

void InteractiveItem::Clicked() {
    // The reset comes before ClickedBehavior, so it cannot undo what the click starts.
    if (PageExperience* experience = pageExperience.get())
        if (PageExperienceCollection* page = experience->collection()) page->ResetAllExceptThis(experience);
    ClickedBehavior();
}

void InteractiveItem::TakeOutline() {
    const Transform* self = transform();
    // An item without children gets no outline, so users of `outline` test it first.
    outline = self->childCount() > 0 ? self->GetChild(0)->gameObject() : nullptr;
}

void InteractiveItem::HoverWhileBusy(bool busy) {
    if (busy) GazeReticle::ToggleInstance(false);
}

void InteractiveItem::EndHoverWhileBusy(bool busy) {
    GazeReticle* reticle = GazeReticle::instance();
    if (!reticle) return;
    reticle->ToggleOnOff(true);
    // A busy item leaves the previous interaction in place; InteractiveAudio, for one, clears it
    // when its sound ends with the gaze elsewhere.
    if (!busy) reticle->SetPreviousGazeInteraction(nullptr);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveItem>("InteractiveItem")
    .About("What the items chosen by gaze share: each needs a collider on its object; its first child is its outline, "
           "shown while it is idle")
    .StateProperty("IsTriggered", [](const InteractiveItem& i) { return i.IsTriggered(); })
    .StateProperty("isHovering", [](const InteractiveItem& i) { return i.IsHovering(); })
    .Op("Hovering", &InteractiveItem::Hovering)
    .Op("EndHovering", &InteractiveItem::EndHovering)
    .Op("Clicked", &InteractiveItem::Clicked)
    .Op("TargetFound", &InteractiveItem::TargetFound)
    .Op("TargetLost", &InteractiveItem::TargetLost);
}  // namespace

}  // namespace lp

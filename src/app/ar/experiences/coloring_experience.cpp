/*
 * Shows and hides the page's one colouring item together with the gaze reticle, after Start has
 * given the item this experience as its manager.
 */
#include "app/ar/experiences/coloring_experience.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"

namespace lp {

void ColoringExperience::Start() {
    // The cast gives null for an unset reference and for an item of another kind, so either is
    // simply left without a manager.
    if (auto* page = dynamic_cast<IColoringPageItem*>(coloringPage.get())) page->SetPageManager(this);
}

void ColoringExperience::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    if (InteractiveItem* page = coloringPage.get()) page->gameObject()->SetActive(true);
}

void ColoringExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    if (InteractiveItem* page = coloringPage.get()) page->gameObject()->SetActive(false);
}

void ColoringExperience::TargetLostBehavior() {
    // Goes through the base class's TurnOffExperience, not straight to the behaviour; the item
    // hears of the loss afterwards.
    TurnOffExperience();
    if (InteractiveItem* page = coloringPage.get()) page->TargetLost();
}

namespace {
[[maybe_unused]] const auto registration = Register<ColoringExperience>("ColoringExperience")
    .About("A page whose colouring area becomes a model's texture (its colouring-page item is not yet offered to "
           "content)")
    .Base<PageExperience>()
    .Field("coloringPage", &ColoringExperience::coloringPage)
        .About("the page's colouring item");
}  // namespace

}  // namespace lp

#pragma once
// InteractivePopup: a panel of a PopupExperience that swings open, with a little overshoot,
// when clicked, and stays open until its experience turns off or its page is lost.
#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"
#include "platform/engine/math/vector3.h"
#include "platform/engine/ref.h"

namespace lp {

class InteractivePopup : public InteractiveItem, public IPopupItem {
public:
    Ref<GameObject> pivot;      // the panel that swings; hidden on creation
    Vector3 targetRotation;     // local Euler angles of the open panel
    float popupAnimationTime = 0.5f;

    // Hides the item and closes its panel. A swing still running is left to finish.
    void ResetState() override;
    void TargetLost() override { ResetState(); }

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override;
    void ClickedBehavior() override;
};

}  // namespace lp

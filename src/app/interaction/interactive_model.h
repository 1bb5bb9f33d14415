#pragma once
// InteractiveModel: a model stand on a model page. A click puts back whichever model of the page
// is out, hides the page's outlines and grows this item's model out of nothing, spinning about
// its own up axis, until TurnOffModel() puts it back.
#include <string>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"
#include "platform/engine/ref.h"
#include "platform/engine/math/vector3.h"

namespace lp {

class ModelControl;

class InteractiveModel : public InteractiveItem, public IModelItem {
public:
    Ref<GameObject> model;
    float secondsPerRevolution = 2.f;
    float scaleInTime = 0.5f;
    std::string audioID;
    bool spin = true;  // authored with the stand; the model spins whenever it is shown

    bool modelPlaying() const override { return modelPlaying_; }
    const Vector3& scale() const { return scale_; }
    ModelControl* modelExperience() const;
    // `control` must be a component (the model page experience); anything else clears it.
    void SetModelControl(ModelControl* control) override;

    // Puts the model back: hidden, no longer spinning, the outlines shown again.
    void TurnOffModel() override;
    void TargetLost() override;

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override { HoverWhileBusy(modelPlaying_); }
    void EndHoveringBehavior() override { EndHoverWhileBusy(modelPlaying_); }
    void ClickedBehavior() override;

private:
    Ref<Component> modelExperience_;
    Vector3 scale_ = Vector3::one;
    bool modelPlaying_ = false;
};

}  // namespace lp

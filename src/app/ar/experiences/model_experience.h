#pragma once
// ModelExperience: a page of model stands, one model out at a time. The stands are the
// InteractiveModels on its object and below, inactive ones included.
#include "app/ar/experiences/experience_items.h"
#include "app/ar/page_experience.h"
#include "app/interaction/model_control.h"

namespace lp {

class ModelExperience : public PageExperience, public ModelControl {
public:
    const ItemList<IModelItem>& modelArray() const { return modelArray_; }

    // Puts back every model that is out.
    void TurnOffCurrentModel() override;
    void ManageModelParticles(bool state) override { modelArray_.SetOutlines(state); }

    void Awake() override;
    void Start() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override { TurnOffCurrentModel(); }
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    ItemList<IModelItem> modelArray_;
};

}  // namespace lp

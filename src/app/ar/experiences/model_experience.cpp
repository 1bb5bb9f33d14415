/*
 * Collects the model items in Awake and hands each one this page as its control in Start, after
 * which the whole list is switched together with the page. The gaze reticle goes on with the page
 * and off both when it is turned off and when it is lost.
 */
#include "app/ar/experiences/model_experience.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"

namespace lp {

void ModelExperience::Awake() { modelArray_.Find(*this); }

void ModelExperience::Start() {
    modelArray_.ForEach([this](InteractiveItem&, IModelItem& model) { model.SetModelControl(this); });
}

void ModelExperience::TurnOffCurrentModel() {
    // Asks every item instead of remembering a current one, so there is no record here to keep in
    // step.
    modelArray_.ForEach([](InteractiveItem&, IModelItem& model) {
        if (model.modelPlaying()) model.TurnOffModel();
    });
}

void ModelExperience::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    modelArray_.SetActive(true);
}

void ModelExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    // Models are put back while their items are still active; the next line deactivates those.
    TurnOffCurrentModel();
    modelArray_.SetActive(false);
}

void ModelExperience::TargetLostBehavior() {
    GazeReticle::ToggleInstance(false);
    modelArray_.ForEach([](InteractiveItem& item, IModelItem&) { item.TargetLost(); });
}

namespace {
[[maybe_unused]] const auto registration = Register<ModelExperience>("ModelExperience")
    .About("A page of model stands (the InteractiveModels below it), one model out at a time")
    .Base<PageExperience>()
    .StateProperty("modelArray", [](const ModelExperience& e) { return e.modelArray().items(); })
    .Op("TurnOffCurrentModel", &ModelExperience::TurnOffCurrentModel)
    .Op("ManageModelParticles", &ModelExperience::ManageModelParticles);
}  // namespace

}  // namespace lp

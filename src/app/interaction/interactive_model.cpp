/*
 * A click on a stand takes back whatever model the page has out, marks this one as playing and
 * leaves its appearance to two helpers: a routine on the shared scheduler that spins it and a
 * tween that grows it. TurnOffModel() reverses this, and losing the page goes through it too.
 * Binding must come before the first click, because it records the authored scale that the growth
 * later aims at. modelPlaying_ is the busy flag: it blocks a second click and drives the hover
 * rules.
 */
#include "app/interaction/interactive_model.h"

#include "app/ar/experiences/model_experience.h"
#include "app/interaction/model_control.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {

// Ends with its model, or when the scheduler's routines are stopped.
Routine Spin(Ref<GameObject> model, float degreesPerSecond) {
    // The reference is read afresh each frame, so the loop ends by itself once the model is gone.
    // Scaling by deltaTime keeps the speed independent of frame rate: at 180 degrees per second, a
    // frame of 0.02 s turns the model 3.6 degrees.
    while (GameObject* shown = model.get()) {
        shown->transform()->Rotate({0.f, degreesPerSecond * Runtime::Current().time().deltaTime, 0.f});
        co_await NextFrame();
    }
}

// Waits for nothing itself: the spin is a separate routine and the growth a tween, so both carry
// on after this one has returned.
Routine Show(Ref<GameObject> model, Vector3 scale, float scaleInTime, float secondsPerRevolution) {
    GameObject* shown = model.get();
    if (!shown) co_return;
    shown->SetActive(true);
    // Every showing starts from the same state, whatever angle an earlier spin left behind.
    shown->transform()->localScale = Vector3::zero;
    shown->transform()->localRotation = Quaternion::identity;
    // secondsPerRevolution is a divisor and must not be zero. The default of 2 gives 360 / 2 = 180
    // degrees per second, and a negative value turns the model the other way.
    RoutineScheduler::Get().Run(Spin(model, 360.f / secondsPerRevolution));
    Tweens::Get().Scale(shown, scale, scaleInTime).SetEase(Ease::OutBack);
}

}  // namespace

void InteractiveModel::BindPageExperience() {
    pageExperience = dynamic_cast<PageExperience*>(GetComponentInParent<ModelControl>());
    // Taken now because Show() overwrites localScale with zero. With no model set, scale_ keeps
    // its default of one.
    if (GameObject* shown = model.get()) scale_ = shown->transform()->localScale;
    TakeOutline();
}

ModelControl* InteractiveModel::modelExperience() const {
    return dynamic_cast<ModelControl*>(modelExperience_.get());
}

// ModelControl is an interface, so the pointer is cast across to Component for the reference to
// hold, and modelExperience() casts it back at each use.
void InteractiveModel::SetModelControl(ModelControl* control) {
    modelExperience_ = dynamic_cast<Component*>(control);
}

void InteractiveModel::ClickedBehavior() {
    if (modelPlaying_) return;
    // Must precede the Run() below: a stand's TurnOffModel() stops every routine on the shared
    // scheduler, which would include this item's own spin. It also switches the page's particles
    // on again, so they are switched off only afterwards.
    if (ModelControl* control = modelExperience()) control->TurnOffCurrentModel();
    modelPlaying_ = true;
    if (ModelControl* control = modelExperience()) control->ManageModelParticles(false);
    SetIsTriggered(true);
    GazeReticle::ToggleInstance(false);
    RoutineScheduler::Get().Run(Show(model, scale_, scaleInTime, secondsPerRevolution));
}

void InteractiveModel::TurnOffModel() {
    SetIsTriggered(false);
    modelPlaying_ = false;
    // Ends the spin, together with any other routine the shared scheduler is running.
    RoutineScheduler::Get().StopAll();
    // A model with no sound of its own has nothing to stop (and no name to warn about).
    if (AudioManager* audio = AudioManager::Instance(); audio && !audioID.empty()) audio->Stop(audioID);
    // Only hides the model. Its scale and rotation are left as they are, since Show() resets both.
    if (GameObject* shown = model.get()) shown->SetActive(false);
    if (GameObject* idle = outline.get()) {
        idle->SetActive(true);
        // Particles are brought back only by a stand that has an outline.
        if (ModelControl* control = modelExperience()) control->ManageModelParticles(true);
    }
}

// The outline is switched on before the stand itself is hidden, so the stand is in its idle look
// when its object is next activated.
void InteractiveModel::TargetLost() {
    TurnOffModel();
    gameObject()->SetActive(false);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveModel>("InteractiveModel")
    .About("A model stand of a ModelExperience: grows its model out of nothing and spins it when chosen")
    .Base<InteractiveItem>()
    .Within<ModelExperience>()
    .Field("model", &InteractiveModel::model)
        .About("the model that grows (an object, inactive to begin with)")
    .Field("secondsPerRevolution", &InteractiveModel::secondsPerRevolution)
        .About("seconds a turn takes")
    .Field("scaleInTime", &InteractiveModel::scaleInTime)
        .About("seconds the model takes to grow")
    .Field("audioID", &InteractiveModel::audioID)
        .About("an audio item stopped when the model is put back; empty for none").Naming(NameOf::AudioItem)
    .Field("spin", &InteractiveModel::spin)
        .About("kept with the stand (the model spins whenever it is out)")
    .StateProperty("modelPlaying", [](const InteractiveModel& m) { return m.modelPlaying(); })
    .StateProperty("scale", [](const InteractiveModel& m) { return m.scale(); })
    .Op("TurnOffModel", &InteractiveModel::TurnOffModel);
}  // namespace

}  // namespace lp

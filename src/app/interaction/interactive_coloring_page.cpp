/*
 * Awake switches the camera off and finds the model's renderer. A click then hides the outline,
 * starts the grow tween and runs Snapshot, which puts the camera's picture on the model's
 * material. TargetLost undoes the click: it ends the coroutine and the tween, switches the camera
 * off, clears the triggered flag and swaps the model for the outline again. `growTween_` and
 * `grownScale_` carry what it needs from the click.
 */
#include "app/interaction/interactive_coloring_page.h"

#include "app/ar/experiences/coloring_experience.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/renderer.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_manager.h"
#include "platform/tween/tweens.h"

namespace lp {

void InteractiveColoringPage::SetPageManager(ColoringExperience* manager) { pageManager_ = manager; }

void InteractiveColoringPage::BindPageExperience() { pageExperience = GetComponentInParent<ColoringExperience>(); }

void InteractiveColoringPage::Awake() {
    InteractiveItem::Awake();
    if (Camera* camera = renderCamera.get()) camera->SetEnabled(false);
    if (GameObject* model = targetObject.get()) targetRenderer_ = model->GetComponent<Renderer>();
    TakeOutline();
}

void InteractiveColoringPage::HoveringBehavior() {
    if (IsTriggered()) GazeReticle::ToggleInstance(false);
}

// Unlike EndHoverWhileBusy, this clears the reticle's previous interaction even when the item is
// triggered.
void InteractiveColoringPage::EndHoveringBehavior() {
    if (GazeReticle* reticle = GazeReticle::instance()) {
        reticle->ToggleOnOff(true);
        reticle->SetPreviousGazeInteraction(nullptr);
    }
}

void InteractiveColoringPage::ClickedBehavior() {
    if (GameObject* shown = Outline()) shown->SetActive(false);
    if (AudioManager* audio = AudioManager::Instance()) audio->Play("whistling-deploy-woosh");
    if (GameObject* model = targetObject.get()) {
        // Read before the scale is zeroed, since it is both the tween's goal and the size
        // TargetLost restores. A model at (2, 2, 2) drops to zero and grows back to 2 over three
        // seconds; cut short at 1.2, it is set to 2 again.
        grownScale_ = model->transform()->localScale;
        model->transform()->localScale = Vector3::zero;
        growTween_ = Tweens::Get().Scale(model, grownScale_, kGrowSeconds).SetEase(Ease::OutBack).id;
        // Shown only once its scale is zero, so the model does not flash up at full size.
        model->SetActive(true);
    }
    SetIsTriggered(true);
    GazeReticle::ToggleInstance(false);
    StartCoroutine(Snapshot());
}

Routine InteractiveColoringPage::Snapshot() {
    Camera* camera = renderCamera.get();
    // Without a camera the model still grows, wearing the texture it already has.
    if (!camera) co_return;
    camera->SetEnabled(true);
    // The frame is drawn after its end-of-frame phase: asked for, the camera draws this one
    // frame into its target although it is off again by then.
    camera->Render();
    co_await EndOfFrame();
    Renderer* model = targetRenderer_.get();
    // The model wears the camera's own target texture, so the camera must go off afterwards;
    // another frame drawn into it would replace the picture.
    if (model && camera->targetTexture) model->material()->mainTexture = camera->targetTexture;
    camera->SetEnabled(false);
}

void InteractiveColoringPage::TargetLost() {
    StopAllCoroutines();
    // A grow cut short would leave the model at its size of the moment, and the next click
    // would grow it only that far: it goes back to its full size, hidden.
    if (growTween_ && Tweens::Get().Cancel(growTween_))
        if (GameObject* model = targetObject.get()) model->transform()->localScale = grownScale_;
    growTween_ = 0;
    // Snapshot may have been stopped during its wait, before it could switch the camera off.
    if (Camera* camera = renderCamera.get()) camera->SetEnabled(false);
    SetIsTriggered(false);
    gameObject()->SetActive(false);
    TurnOffTarget();
}

// Changes only what is visible; the triggered flag, the tween and the camera are left to
// TargetLost.
void InteractiveColoringPage::TurnOffTarget() {
    if (GameObject* model = targetObject.get()) model->SetActive(false);
    if (GameObject* shown = Outline()) shown->SetActive(true);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveColoringPage>("InteractiveColoringPage")
    .About("The colouring area of a ColoringExperience page: chosen, a model grows out of the page wearing the "
           "child's colours")
    .Base<InteractiveItem>()
    .Within<ColoringExperience>()
    .Field("renderCamera", &InteractiveColoringPage::renderCamera)
        .About("a camera framing the colouring area, drawing into a render texture; off until the snapshot")
    .Field("targetObject", &InteractiveColoringPage::targetObject)
        .About("the model that wears the colours (hidden until chosen)")
    .StateProperty("targetRenderer", [](const InteractiveColoringPage& p) { return Ref<Renderer>(p.targetRenderer()); })
    .Op("TurnOffTarget", &InteractiveColoringPage::TurnOffTarget)
        .About("hides the model and shows the outline again");
}  // namespace

}  // namespace lp

/*
 * Turns a held gaze into a click. Hovering, repeated while a target is looked at, starts one tween
 * that fills the ring; its completion clicks gazeInteraction_, while EndHovering cancels it and
 * empties the ring. isTweening_ keeps the repeated calls from restarting the fill, and
 * previousGazeInteraction_ keeps the target just clicked from being filled again.
 */
#include "app/vr/gaze_reticle.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/image.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {
// Scenes come and go, so the cached reticle is held by reference and looked up again once gone.
struct ReticleCache {
    Ref<GazeReticle> reticle;
};
}  // namespace

GazeReticle* GazeReticle::instance() {
    Ref<GazeReticle>& cached = Global<ReticleCache>().reticle;
    if (!cached.alive()) cached = Runtime::Current().FindObjectOfType<GazeReticle>();
    return cached.get();
}

void GazeReticle::ToggleInstance(bool state) {
    if (GazeReticle* scene = instance()) scene->ToggleOnOff(state);
}

void GazeReticle::Awake() {
    if (reticle) reticle->SetActive(isOn);
}

void GazeReticle::ToggleOnOff(bool state) {
    isOn = state;
    if (reticle) reticle->SetActive(state);
}

void GazeReticle::Hovering(GazeTarget target) {
    gazeInteraction_ = target;
    if (!target) return;
    target->Hovering();
    // Hovering may have run anything; read the target again.
    if (target && !target->IsTriggered() && !(target == previousGazeInteraction_)) StartFill();
}

void GazeReticle::EndHovering(GazeTarget target) {
    // The target is told even when no fill is running, as after a click; CancelFill then does
    // nothing.
    if (target) target->EndHovering();
    CancelFill();
}

void GazeReticle::Reset() {
    // A running fill goes on, but finds nothing to click when it completes unless Hovering has set
    // a target again.
    gazeInteraction_ = nullptr;
    previousGazeInteraction_ = nullptr;
}

void GazeReticle::StartFill() {
    if (isTweening_) return;
    isTweening_ = true;
    // The tween's callbacks hold a Ref instead of this, so a call after the reticle is gone does
    // nothing.
    const Ref<GazeReticle> self(this);
    // The fill is linear: with timeToComplete at 1.5, looking for 0.75 s fills half the ring.
    controlTween_ = Tweens::Get()
                        .Value(gameObject(), 0.f, 1.f, timeToComplete)
                        .SetEase(Ease::Linear)
                        .SetOnUpdate([self](float value) {
                            if (self) self->SetFill(value);
                        })
                        .SetOnComplete([self] {
                            if (self) self->CompleteFill();
                        })
                        .id;
}

void GazeReticle::CompleteFill() {
    // Remembered before the click, so a handler that calls Reset or SetPreviousGazeInteraction has
    // the last word; storing it afterwards would undo that.
    previousGazeInteraction_ = gazeInteraction_;
    if (GazeTarget clicked = gazeInteraction_) clicked->Clicked();
    // Clears isTweening_ and empties the ring, so that another target can be filled.
    CancelFill();
}

void GazeReticle::CancelFill() {
    if (!isTweening_) return;
    isTweening_ = false;
    Tweens::Get().Cancel(gameObject());
    SetFill(0.f);
}

void GazeReticle::SetFill(float amount) {
    if (selectionIndicator) selectionIndicator->SetFillAmount(amount);
}

namespace {
[[maybe_unused]] const auto registration = Register<GazeReticle>("GazeReticle")
    .About("The dot in the middle of the view and its ring, which fills while an item is looked at and chooses it when "
           "full")
    .Field("reticle", &GazeReticle::reticle)
        .About("the dot's object, shown and hidden")
    .Field("selectionIndicator", &GazeReticle::selectionIndicator)
        .About("the ring: a Filled Image")
    .Field("timeToComplete", &GazeReticle::timeToComplete)
        .About("seconds of looking that choose an item")
    .Field("isOn", &GazeReticle::isOn)
        .About("shown at the start (pages that use the reticle show it once their intro has played)")
    .StateProperty("gazeInteraction", [](const GazeReticle& r) { return r.gazeInteraction().ref(); })
    .StateProperty("previousGazeInteraction", [](const GazeReticle& r) { return r.previousGazeInteraction().ref(); })
    .StateProperty("isTweening", [](const GazeReticle& r) { return r.isTweening(); })
    .StateProperty("controlTween", [](const GazeReticle& r) { return r.controlTween(); })
    .Op("ToggleOnOff", &GazeReticle::ToggleOnOff)
    .Op("Reset", &GazeReticle::Reset);
}  // namespace

}  // namespace lp

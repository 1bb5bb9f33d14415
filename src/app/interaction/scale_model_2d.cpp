/*
 * Scales an object in or out along chosen axes, with a single Scale routine behind the three
 * authored variants. Tweens are cancelled by object, not by a stored id, before the scale is set
 * anew.
 */
#include "app/interaction/scale_model_2d.h"

#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/tween/tweens.h"

namespace lp {

void ScaleModel2D::RememberScale() {
    if (remembered_) return;
    scale_ = transform()->localScale;
    remembered_ = true;
}

void ScaleModel2D::ZeroOutModel() {
    RememberScale();
    Tweens& tweens = Tweens::Get();
    if (tweens.IsTweening(gameObject())) tweens.Cancel(gameObject());
    // Starts from the remembered scale, so the axes not named also return to their made values,
    // whatever they were before.
    transform()->localScale = WithAxes(scale_, Vector3::zero, axis);
}

void ScaleModel2D::Scale(Axis axes, const Vector3& target, Ease ease, bool zeroOut) {
    // ScaleIn passes scale_ itself as the target by reference, so remembering here also corrects
    // the target when Awake has not run yet.
    RememberScale();
    Tweens& tweens = Tweens::Get();
    if (tweens.IsTweening(gameObject())) tweens.Cancel(gameObject());
    if (zeroOut) ZeroOutModel();
    gameObject()->SetActive(true);
    // Read after the zeroing, so the unnamed axes end at the value they have now and do not move.
    const Vector3 end = WithAxes(transform()->localScale, target, axes);
    tweens.Scale(gameObject(), end, tweenDuration).SetEase(ease);
}

namespace {
[[maybe_unused]] const auto registration = Register<ScaleModel2D>("ScaleModel2D")
    .Field("axis", &ScaleModel2D::axis)
    .Field("tweenDuration", &ScaleModel2D::tweenDuration)
    .Field("tweenType", &ScaleModel2D::tweenType)
    .StateProperty("scale", [](const ScaleModel2D& s) { return s.scale(); })
    .Op("ScaleIn", &ScaleModel2D::ScaleIn)
    .Op("ScaleInIdentity", &ScaleModel2D::ScaleInIdentity)
    .Op("ScaleOut", &ScaleModel2D::ScaleOut)
    .Op("ZeroOutModel", &ScaleModel2D::ZeroOutModel);
}  // namespace

}  // namespace lp

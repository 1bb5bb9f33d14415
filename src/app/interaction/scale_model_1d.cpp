/*
 * Flattens an object along one axis and tweens it back to a remembered scale. Both operations go
 * through RememberScale, so the first of them, or Awake, fixes the target.
 */
#include "app/interaction/scale_model_1d.h"

#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/tween/tweens.h"

namespace lp {

void ScaleModel1D::RememberScale() {
    // Without this guard, an Awake that comes after ZeroOutModel would store the flattened scale
    // as the target.
    if (remembered_) return;
    scale_ = transform()->localScale;
    remembered_ = true;
}

void ScaleModel1D::ZeroOutModel() {
    RememberScale();
    Vector3& local = transform()->localScale;
    switch (axis) {
        case Axis::x: local.x = 0.f; break;
        case Axis::y: local.y = 0.f; break;
        case Axis::z: local.z = 0.f; break;
    }
}

void ScaleModel1D::ScaleIn() {
    Tweens& tweens = Tweens::Get();
    // The old tween has to end first, or it would go on writing over the zeroed scale.
    if (tweens.IsTweening(scaleTween_)) tweens.Cancel(scaleTween_);
    ZeroOutModel();
    // Activated only once flat, so it does not appear at full size. With scale (2, 3, 4) and axis
    // y it starts at (2, 0, 4).
    gameObject()->SetActive(true);
    scaleTween_ = tweens.Scale(gameObject(), scale_, tweenDuration).SetEase(tweenType).id;
}

namespace {
[[maybe_unused]] const auto registration = Register<ScaleModel1D>("ScaleModel1D")
    .Field("tweenDuration", &ScaleModel1D::tweenDuration)
    .Field("axis", &ScaleModel1D::axis)
    .Field("tweenType", &ScaleModel1D::tweenType)
    .StateProperty("scale", [](const ScaleModel1D& s) { return s.scale(); })
    .StateProperty("scaleTween", [](const ScaleModel1D& s) { return s.scaleTween(); })
    .Op("ScaleIn", &ScaleModel1D::ScaleIn)
    .Op("ZeroOutModel", &ScaleModel1D::ZeroOutModel);
}  // namespace

}  // namespace lp

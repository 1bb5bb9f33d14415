#pragma once
// ScaleModel2D: grows an object in, or shrinks it out, along the axes it names. Authored events
// call ScaleIn(), ScaleInIdentity(), ScaleOut() and ZeroOutModel().
#include "app/interaction/axes.h"
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"
#include "platform/tween/ease.h"

namespace lp {

class ScaleModel2D : public Component {
public:
    using Axis = Axes;

    Axis axis = Axis::X;
    float tweenDuration = 0.f;
    Ease tweenType = Ease::Linear;

    const Vector3& scale() const { return scale_; }

    // The remembered scale with the named axes zeroed; running scale tweens end first.
    void ZeroOutModel();
    // Eases the named axes to `target`'s, the others kept at the current scale.
    void Scale(Axis axes, const Vector3& target, Ease ease, bool zeroOut);
    void ScaleIn() { Scale(axis, scale_, tweenType, true); }
    void ScaleInIdentity() { Scale(axis, Vector3::one, tweenType, true); }
    // Stays active at zero along the axes.
    void ScaleOut() { Scale(axis, Vector3::zero, Ease::InBack, false); }

    void Awake() override { RememberScale(); }

private:
    // As ScaleModel1D: an object first activated by ScaleIn() still grows to its made scale.
    void RememberScale();

    Vector3 scale_ = Vector3::one;
    bool remembered_ = false;
};

}  // namespace lp

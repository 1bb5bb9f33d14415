#pragma once
// ScaleModel1D: grows an object out of nothing along one axis, back to the scale it was made
// with. Authored events call ScaleIn() and ZeroOutModel().
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"
#include "platform/tween/ease.h"

namespace lp {

class ScaleModel1D : public Component {
public:
    enum class Axis { x = 0, y = 1, z = 2 };

    float tweenDuration = 0.f;
    Axis axis = Axis::x;
    Ease tweenType = Ease::Linear;

    const Vector3& scale() const { return scale_; }
    int scaleTween() const { return scaleTween_; }

    // Zeroes the axis of the current scale; the other two stay as they are now.
    void ZeroOutModel();
    void ScaleIn();

    void Awake() override { RememberScale(); }

private:
    // Called by a timeline before the object was ever active, the operations must still see
    // the scale it was made with, not one they have zeroed themselves.
    void RememberScale();

    Vector3 scale_ = Vector3::one;
    bool remembered_ = false;
    int scaleTween_ = 0;
};

template <>
struct EnumNames<ScaleModel1D::Axis> {
    static constexpr std::pair<std::string_view, ScaleModel1D::Axis> entries[] = {
        {"x", ScaleModel1D::Axis::x}, {"y", ScaleModel1D::Axis::y}, {"z", ScaleModel1D::Axis::z}};
};

}  // namespace lp

#pragma once
// TweenState: one running tween as the tween engine keeps it, pooled and reused. Only Tweens and
// the Tween descriptor touch it.
#include <cstdint>

#include "platform/engine/game_object.h"
#include "platform/engine/math/math.h"
#include "platform/engine/ref.h"
#include "platform/tween/ease.h"
#include "platform/tween/inline_function.h"

namespace lp {

// What a tween drives.
enum class TweenKind : uint8_t {
    Value,         // a float handed to the on-update callback
    ColorValue,    // a Color handed to the on-update callback
    ImageAlpha,    // Image::color.a
    SpriteAlpha,   // SpriteRenderer::color.a
    Scale,         // Transform::localScale
    ScaleAxis,     // one component of Transform::localScale
    Move,          // world position
    MoveLocal,     // Transform::localPosition
    RotateLocal,   // local Euler angles, written as Transform::localRotation
    RotateAround,  // degrees turned about a world axis through the object's own position
};

// The type of a tween's value, which SetTo and on-update callbacks must match.
enum class TweenShape : uint8_t { Scalar, Vector3, Color };

constexpr TweenShape ShapeOf(TweenKind kind) {
    switch (kind) {
    case TweenKind::ColorValue: return TweenShape::Color;
    case TweenKind::Scale:
    case TweenKind::Move:
    case TweenKind::MoveLocal:
    case TweenKind::RotateLocal: return TweenShape::Vector3;
    default: return TweenShape::Scalar;
    }
}

// Value tweens write nothing, so they have no target component to outlive.
constexpr bool NeedsTarget(TweenKind kind) { return kind != TweenKind::Value && kind != TweenKind::ColorValue; }

struct TweenState {
    // Values travel as a Vector4 whatever their shape: x for scalars, xyz for vectors, rgba in xyzw.
    using UpdateCallback = InlineFunction<void(const Vector4&), 48>;
    using CompleteCallback = InlineFunction<void(), 48>;

    int id = 0;
    TweenKind kind = TweenKind::Value;
    Ease ease = Ease::Linear;
    uint8_t axis = 0;        // ScaleAxis: 0 x, 1 y, 2 z
    bool done = false;       // completed, cancelled or dropped; removed after the walk
    bool paused = false;
    bool begun = false;      // delay over and start value taken
    bool hasFrom = false;    // start value given, not read from the target
    bool reversed = false;   // ping-pong: on the way back
    bool announced = false;  // its "started" trace line went out
    int legsLeft = 1;        // one-way runs still to go; -1 forever
    float duration = 0.f;
    // Seconds into the current run; negative while a delay is still counting down.
    double elapsed = 0.0;
    Vector4 from, to;
    float turned = 0.f;  // RotateAround: degrees applied so far
    Vector3 rotationAxis;
    Ref<GameObject> owner;  // unset for value tweens that belong to no object
    Ref<Component> target;  // what the tween writes (a Transform, Image or SpriteRenderer)
    UpdateCallback onUpdate;
    CompleteCallback onComplete;
};

}  // namespace lp

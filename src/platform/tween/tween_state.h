#pragma once
// TweenState and TweenExtra: one tween as the tween engine keeps it, split in two so the per-step
// walk reads as little memory as possible: TweenState holds what every step touches, TweenExtra
// the rest (the completion callback and what only some kinds need). Only Tweens, TweenPool and
// the Tween handle touch them.
#include <cstdint>

#include "platform/engine/game_object.h"
#include "platform/engine/inline_function.h"
#include "platform/engine/math/math.h"
#include "platform/engine/ref.h"
#include "platform/tween/ease.h"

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

// Value tweens write nothing, so they may belong to no object.
constexpr bool WritesObject(TweenKind kind) { return kind != TweenKind::Value && kind != TweenKind::ColorValue; }
// Alpha tweens write a component of their own, which can go before its object does.
constexpr bool HasTargetComponent(TweenKind kind) {
    return kind == TweenKind::ImageAlpha || kind == TweenKind::SpriteAlpha;
}

struct TweenState {
    // Values travel as a Vector4 whatever their shape: x for scalars, xyz for vectors, rgba in xyzw.
    using UpdateCallback = InlineFunction<void(Vector4), 48>;

    int id = 0;
    TweenKind kind = TweenKind::Value;
    Ease ease = Ease::Linear;
    uint8_t axis = 0;            // ScaleAxis: 0 x, 1 y, 2 z
    bool ready : 1 = false;      // announced, begun and not paused: the plain per-step case
    bool done : 1 = false;       // completed, cancelled or dropped; removed after the walk
    bool paused : 1 = false;
    bool begun : 1 = false;      // delay over and start value taken
    bool reversed : 1 = false;   // ping-pong: on the way back
    bool hasFrom : 1 = false;    // start value given, not read from the target
    bool announced : 1 = false;  // its "started" trace line went out
    int legsLeft = 1;            // one-way runs still to go; -1 forever
    float inverseDuration = 0.f;
    // Seconds a run lasts, less a sliver for the rounding in summed frame times: a run has
    // reached its end once elapsed is at least this.
    double endTime = 0.0;
    // Seconds into the current run; negative while a delay is still counting down. A double, so
    // long tweens still end in the right frame.
    double elapsed = 0.0;
    Vector4 from, to;
    Ref<GameObject> owner;  // unset for value tweens that belong to no object
    UpdateCallback onUpdate;
};

struct TweenExtra {
    using CompleteCallback = InlineFunction<void(), 48>;

    Ref<Component> target;  // alpha tweens: the Image or SpriteRenderer
    Vector3 rotationAxis;   // RotateAround
    float turned = 0.f;     // RotateAround: degrees applied so far
    CompleteCallback onComplete;
};

}  // namespace lp

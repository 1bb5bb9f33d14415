#pragma once
// Tween: the handle a tween start returns, to configure the new tween at once:
//   const int id = Tweens::Get().Scale(page, Vector3::one, 0.5f).SetEase(Ease::OutBack).id;
// The reference a start returns is reused by the next start; a copy stays usable (its setters
// do nothing once the tween has ended).
#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/engine/math/math.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween_pool.h"

namespace lp {

class Tweens;

class Tween {
public:
    int id = 0;  // 0: nothing was started

    Tween& SetEase(Ease ease);
    // Seconds before the tween starts moving; it reads its start value when the delay ends.
    Tween& SetDelay(float seconds);
    // Runs there and back `count` times, then completes where it began; negative: forever
    // (never completes). 0 leaves it a one-way tween.
    Tween& SetLoopPingPong(int count = -1);
    // Called after every step with the value just written: a float, Vector3 or Color callable,
    // matching the tween's value. Captures must fit the inline callback storage (48 bytes).
    template <class F> Tween& SetOnUpdate(F&& onUpdate);
    // Called once, after the step that writes the end value.
    template <class F> Tween& SetOnComplete(F&& onComplete);

private:
    friend class Tweens;
    struct Where {
        TweenPool* pool = nullptr;
        size_t index = 0;
        explicit operator bool() const { return pool != nullptr; }
    };
    Where Locate() const;
    // False (with a warning in the log) when a callback's value type does not fit the tween.
    bool Accepts(const TweenState& state, TweenShape shape) const;

    Tweens* tweens_ = nullptr;
    size_t index_ = 0;      // where the tween sat when started, checked against id before use
    bool pending_ = false;  // started during the tween phase: not yet in the main pool
};

template <class F>
Tween& Tween::SetOnUpdate(F&& onUpdate) {
    using D = std::decay_t<F>;
    const Where where = Locate();
    if (!where) return *this;
    TweenState& state = where.pool->state(where.index);
    D f(std::forward<F>(onUpdate));
    if constexpr (std::is_invocable_v<D&, float>) {
        if (Accepts(state, TweenShape::Scalar)) state.onUpdate = [f = std::move(f)](Vector4 v) mutable { f(v.x); };
    } else if constexpr (std::is_invocable_v<D&, Vector3>) {
        if (Accepts(state, TweenShape::Vector3))
            state.onUpdate = [f = std::move(f)](Vector4 v) mutable { f(Vector3{v.x, v.y, v.z}); };
    } else {
        static_assert(std::is_invocable_v<D&, Color>, "an on-update callback takes a float, a Vector3 or a Color");
        if (Accepts(state, TweenShape::Color))
            state.onUpdate = [f = std::move(f)](Vector4 v) mutable { f(Color{v.x, v.y, v.z, v.w}); };
    }
    return *this;
}

template <class F>
Tween& Tween::SetOnComplete(F&& onComplete) {
    if (const Where where = Locate())
        where.pool->extra(where.index).onComplete = TweenExtra::CompleteCallback(std::forward<F>(onComplete));
    return *this;
}

}  // namespace lp

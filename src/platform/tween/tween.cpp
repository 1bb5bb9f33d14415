#include "platform/tween/tween.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/engine/runtime.h"
#include "platform/tween/tweens.h"

namespace lp {

TweenState* Tween::State() const {
    if (!tweens_ || id <= 0) return nullptr;
    auto& list = pending_ ? tweens_->pending_ : tweens_->entries_;
    if (index_ < list.size() && list[index_].id == id) return &list[index_];
    return tweens_->Find(id);  // the lists were compacted since the start
}

bool Tween::Accepts(const TweenState& state, TweenShape shape) const {
    if (ShapeOf(state.kind) == shape) return true;
    static constexpr const char* kShapeNames[] = {"a float", "a Vector3", "a Color"};
    Runtime::Current().log().Warning("tween " + std::to_string(id) + ": on-update callback taking " +
                                     kShapeNames[static_cast<int>(shape)] + " ignored; this tween's value is " +
                                     kShapeNames[static_cast<int>(ShapeOf(state.kind))]);
    return false;
}

Tween& Tween::SetEase(Ease ease) {
    if (TweenState* state = State()) state->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenState* state = State();
    if (state && !state->begun) state->elapsed = seconds > 0.f ? -static_cast<double>(seconds) : 0.0;
    return *this;
}

Tween& Tween::SetLoopPingPong(int count) {
    if (TweenState* state = State()) {
        if (count < 0) state->legsLeft = -1;
        else state->legsLeft = count == 0 ? 1 : 2 * std::min(count, INT_MAX / 2);
    }
    return *this;
}

}  // namespace lp

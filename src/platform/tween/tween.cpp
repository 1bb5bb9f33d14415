/*
 * Configures a tween after its start, through a handle that holds no tween data itself. Each
 * setter looks the tween up afresh, because the pools move their elements, and changes nothing
 * when it is not found. The setters return the handle, so calls can be chained.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/engine/services/log.h"
#include "platform/tween/tweens.h"

namespace lp {

Tween::Where Tween::Locate() const {
    if (!tweens_ || id <= 0) return {};
    TweenPool& pool = pending_ ? tweens_->pending_ : tweens_->entries_;
    // After a removal another tween may sit at this index, hence the id comparison.
    if (index_ < pool.size() && pool.state(index_).id == id) return {&pool, index_};
    return tweens_->Locate(id);  // the pools were compacted since the start
}

bool Tween::Accepts(const TweenState& state, TweenShape shape) const {
    if (ShapeOf(state.kind) == shape) return true;
    static constexpr const char* kShapeNames[] = {"a float", "a Vector3", "a Color"};
    LogWarning("tween " + std::to_string(id) + ": on-update callback taking " +
               kShapeNames[static_cast<int>(shape)] + " ignored; this tween's value is " +
               kShapeNames[static_cast<int>(ShapeOf(state.kind))]);
    return false;
}

Tween& Tween::SetEase(Ease ease) {
    if (const Where where = Locate()) where.pool->state(where.index).ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (const Where where = Locate()) {
        TweenState& state = where.pool->state(where.index);
        // A delay is negative elapsed time: 0.5 s is stored as -0.5. Once the tween has begun, its
        // clock is left alone.
        if (!state.begun) state.elapsed = seconds > 0.f ? -static_cast<double>(seconds) : 0.0;
    }
    return *this;
}

Tween& Tween::SetLoopPingPong(int count) {
    if (const Where where = Locate()) {
        TweenState& state = where.pool->state(where.index);
        // One count is two runs, so 3 gives 6; the cap keeps the doubling within int.
        if (count < 0) state.legsLeft = -1;
        else state.legsLeft = count == 0 ? 1 : 2 * std::min(count, INT_MAX / 2);
    }
    return *this;
}

}  // namespace lp

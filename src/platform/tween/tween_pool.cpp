/*
 * Keeps tweens in two vectors that change together, so one index reaches both halves of a tween.
 * Order is preserved throughout, because Find is a binary search by id. Adding or removing can
 * invalidate references and indices taken earlier.
 */
#include "platform/tween/tween_pool.h"

#include <algorithm>
#include <utility>

namespace lp {

size_t TweenPool::Add() {
    states_.emplace_back();
    extras_.emplace_back();
    return states_.size() - 1;
}

size_t TweenPool::Find(int id) const {
    const auto it = std::lower_bound(states_.begin(), states_.end(), id,
                                     [](const TweenState& state, int key) { return state.id < key; });
    return it != states_.end() && it->id == id ? static_cast<size_t>(it - states_.begin()) : kNone;
}

// kept is the next slot to fill; testing it against i avoids moving an element onto itself.
void TweenPool::RemoveEnded() {
    size_t kept = 0;
    for (size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].done) continue;
        if (kept != i) {
            states_[kept] = std::move(states_[i]);
            extras_[kept] = std::move(extras_[i]);
        }
        ++kept;
    }
    states_.resize(kept);
    extras_.resize(kept);
}

// The ids in other must be higher than those here, or Find stops working.
void TweenPool::TakeLiveFrom(TweenPool& other) {
    for (size_t i = 0; i < other.size(); ++i) {
        if (other.states_[i].done) continue;
        states_.push_back(std::move(other.states_[i]));
        extras_.push_back(std::move(other.extras_[i]));
    }
    other.states_.clear();
    other.extras_.clear();
}

}  // namespace lp

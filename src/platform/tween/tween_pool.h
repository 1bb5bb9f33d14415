#pragma once
// TweenPool: tweens in start order (so ids ascend), their per-step and other parts in two
// parallel arrays. Ended tweens are removed in one pass after a walk; the arrays keep their
// capacity, so once warm, starting and ending tweens allocates nothing.
#include <cstddef>
#include <vector>

#include "platform/tween/tween_state.h"

namespace lp {

class TweenPool {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    size_t size() const { return states_.size(); }
    bool empty() const { return states_.empty(); }
    TweenState& state(size_t index) { return states_[index]; }
    const TweenState& state(size_t index) const { return states_[index]; }
    TweenExtra& extra(size_t index) { return extras_[index]; }
    const TweenExtra& extra(size_t index) const { return extras_[index]; }

    // Appends a blank tween and returns its index.
    size_t Add();
    // Index of the tween with this id, or kNone.
    size_t Find(int id) const;
    // Drops the ended tweens, keeping the order of the rest.
    void RemoveEnded();
    // Moves other's live tweens to the end of this pool and empties other.
    void TakeLiveFrom(TweenPool& other);

private:
    std::vector<TweenState> states_;
    std::vector<TweenExtra> extras_;
};

}  // namespace lp

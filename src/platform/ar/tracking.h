#pragma once
// What the AR tracker reports each frame: a tracking state whose result lists the targets
// tracked in that frame, each with its id, name and pose (the target in camera space, in the
// engine's left-handed, y-up, z-forward convention).
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/matrix4x4.h"

namespace lp {

class Texture;

namespace ar {

enum class TrackerType { Image = 2 };

enum class TrackingOption { Normal = 1, Extended = 2, MultiTarget = 4 };

struct TrackedTarget {
    std::string id;
    std::string name;
    Matrix4x4 pose = Matrix4x4::identity;
};

class TrackingResult {
public:
    // The first target tracked this frame, or none.
    const TrackedTarget* FirstTracked() const { return count_ > 0 ? &targets_[0] : nullptr; }
    size_t count() const { return count_; }
    const TrackedTarget& operator[](size_t i) const { return targets_[i]; }

    // Producers refill the result in place, so a steady frame allocates nothing.
    void Clear() { count_ = 0; }
    TrackedTarget& Add() {
        if (count_ == targets_.size()) targets_.emplace_back();
        return targets_[count_++];
    }

private:
    std::vector<TrackedTarget> targets_;
    size_t count_ = 0;
};

struct TrackingState {
    TrackingResult result;
    // The camera picture of this frame, or none (a scripted frame has no pixels).
    std::shared_ptr<Texture> frame;
};

}  // namespace ar
}  // namespace lp

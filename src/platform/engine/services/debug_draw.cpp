#include "platform/engine/services/debug_draw.h"

#include "platform/engine/runtime.h"

namespace lp {

// The frame does not run time-phase hooks, so the list is stamped with its frame and cleared
// on the first touch of a later one; the storage stays.
DebugDraw::DebugDraw() : runtime_(&Runtime::Current()) {}

DebugDraw& DebugDraw::Get() { return Global<DebugDraw>(); }

void DebugDraw::ClearIfStale() const {
    if (frame_ == runtime_->frame()) return;
    lines_.clear();
    frame_ = runtime_->frame();
}

void DebugDraw::Line(const Vector3& start, const Vector3& end, const Color& color) {
    ClearIfStale();
    lines_.push_back({start, end, color});
}

const std::vector<DebugLine>& DebugDraw::lines() const {
    ClearIfStale();
    return lines_;
}

}  // namespace lp

#include "platform/engine/render/trail_renderer.h"

#include "platform/engine/current.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/time.h"

namespace lp {

void TrailRenderer::Clear() {
    points_.clear();
    head_ = 0;
}

void TrailRenderer::LateUpdate() {
    const double now = CurrentTime().time;
    // The slack keeps a point that is exactly `time` old despite rounding in the frame sums.
    const double oldest = now - static_cast<double>(time) - 1e-6;
    while (head_ < points_.size() && points_[head_].time < oldest) ++head_;
    if (head_ == points_.size()) {
        Clear();
    } else if (head_ >= 64 && head_ * 2 >= points_.size()) {
        points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    if (!emitting) return;
    const Vector3 here = transform()->position();
    if (positionCount() == 0 || Vector3::Distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, now});
}

namespace {
[[maybe_unused]] const auto registration = Register<TrailRenderer>("TrailRenderer")
    .Base<Renderer>()
    .Field("time", &TrailRenderer::time)
    .Field("emitting", &TrailRenderer::emitting)
    .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
    .Field("widthMultiplier", &TrailRenderer::widthMultiplier)
    .StateProperty("positionCount", [](const TrailRenderer& t) { return t.positionCount(); })
    .Op("Clear", &TrailRenderer::Clear);
}  // namespace

}  // namespace lp

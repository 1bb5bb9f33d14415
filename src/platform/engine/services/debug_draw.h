#pragma once
// DebugDraw: lines code draws for one frame (gaze rays, probes), for the renderer and tests to
// read. A line lasts until the next frame begins; the list's storage is reused, so drawing the
// same few lines every frame allocates nothing once warmed.
#include <cstdint>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/math/vector3.h"

namespace lp {

class Runtime;

struct DebugLine {
    Vector3 start;
    Vector3 end;
    Color color;
};

class DebugDraw {
public:
    DebugDraw();
    DebugDraw(const DebugDraw&) = delete;
    DebugDraw& operator=(const DebugDraw&) = delete;

    // The current runtime's, made on first use.
    static DebugDraw& Get();

    void Line(const Vector3& start, const Vector3& end, const Color& color);
    // The lines drawn during the current frame (none before anything is drawn in it).
    const std::vector<DebugLine>& lines() const;

private:
    void ClearIfStale() const;

    Runtime* runtime_ = nullptr;
    mutable std::vector<DebugLine> lines_;
    mutable int64_t frame_ = -1;  // the frame lines_ belongs to
};

}  // namespace lp

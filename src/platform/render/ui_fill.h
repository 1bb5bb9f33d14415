#pragma once
// The part of a box a filled image shows, as a polygon drawn as a fan around its first point
// (every point of it is in sight of that one, so the fan covers it exactly). A radial fill
// sweeps its angle in the box's own 0..1 square, so a quarter fill of any box is a quarter of
// its area.
#include <array>

#include "platform/engine/math/vector2.h"
#include "platform/engine/ui/image.h"

namespace lp::render {

struct UiRect {
    Vector2 min;
    Vector2 max;
    Vector2 size() const { return max - min; }
};

struct FillShape {
    // A radial fill: the centre, where the sweep starts, up to four corners, where it ends.
    static constexpr int kMaxPoints = 7;
    std::array<Vector2, kMaxPoints> points{};
    int count = 0;
};

FillShape WholeBox(const UiRect& box);
// Nothing for an amount of 0 (or less), the whole box for 1.
FillShape FillRegion(const UiRect& box, FillMethod method, FillOrigin origin, bool clockwise, float amount);

}  // namespace lp::render

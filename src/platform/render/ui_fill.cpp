/*
 * Turns a fill setting into a polygon of at most seven points, the first of them the hub of a fan.
 * Straight fills are narrower or lower boxes. Radial ones are worked out on a square from -1 to 1
 * and then scaled into the real box, so their angles are those of the square and not of the
 * stretched box.
 */
#include "platform/render/ui_fill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lp::render {

namespace {

constexpr float kTurn = 2.f * std::numbers::pi_v<float>;

FillShape Box(Vector2 min, Vector2 max) {
    FillShape shape;
    shape.points = {min, Vector2{max.x, min.y}, max, Vector2{min.x, max.y}};
    shape.count = 4;
    return shape;
}

// The direction's point on the edge of the square -1..1.
Vector2 OnSquare(float angle) {
    const Vector2 d{std::cos(angle), std::sin(angle)};
    // Dividing by the longer component pushes the point out to the edge: 45 degrees, about (0.71,
    // 0.71), becomes (1, 1). Cosine and sine are not both zero at one angle, so the divisor isn't
    // either.
    return d / std::max(std::fabs(d.x), std::fabs(d.y));
}

float StartAngle(FillOrigin origin) {
    switch (origin) {
        case FillOrigin::Bottom: return -0.25f * kTurn;
        case FillOrigin::Right: return 0.f;
        case FillOrigin::Top: return 0.25f * kTurn;
        case FillOrigin::Left: return 0.5f * kTurn;
    }
    return 0.f;
}

FillShape Radial(const UiRect& box, FillOrigin origin, bool clockwise, float amount) {
    const float start = StartAngle(origin);
    const float sweep = amount * kTurn;
    const float turn = clockwise ? -1.f : 1.f;
    // Square points, then mapped into the box.
    std::array<Vector2, FillShape::kMaxPoints> square{};
    int count = 0;
    square[count++] = Vector2{};
    square[count++] = OnSquare(start);
    // The corners strictly inside the sweep, in sweep order: each corner's angle along it.
    std::array<float, 4> along{};
    for (int k = 0; k < 4; ++k) {
        const float corner = (0.125f + 0.25f * static_cast<float>(k)) * kTurn;
        // The doubled fmod brings negative angles into the range from 0 up to a full turn.
        // Clockwise from Top, at 90 degrees, the corner at 45 lies 45 along and the one at 135
        // lies 315 along.
        along[static_cast<size_t>(k)] = std::fmod(std::fmod(turn * (corner - start), kTurn) + kTurn, kTurn);
    }
    std::sort(along.begin(), along.end());
    for (const float a : along)
        if (a > 0.f && a < sweep) square[count++] = OnSquare(start + turn * a);
    square[count++] = OnSquare(start + turn * sweep);

    FillShape shape;
    shape.count = count;
    const Vector2 half = box.size() * 0.5f;
    const Vector2 centre = box.min + half;
    for (int i = 0; i < count; ++i) shape.points[static_cast<size_t>(i)] = centre + Vector2::Scale(square[static_cast<size_t>(i)], half);
    return shape;
}

}  // namespace

FillShape WholeBox(const UiRect& box) { return Box(box.min, box.max); }

FillShape FillRegion(const UiRect& box, FillMethod method, FillOrigin origin, bool clockwise, float amount) {
    // The negated test also turns a NaN into an empty shape, with count 0, which the mesh writer
    // skips.
    if (!(amount > 0.f)) return {};
    amount = std::min(amount, 1.f);
    const Vector2 size = box.size();
    switch (method) {
        case FillMethod::Horizontal:
            if (origin == FillOrigin::Right) return Box({box.max.x - size.x * amount, box.min.y}, box.max);
            return Box(box.min, {box.min.x + size.x * amount, box.max.y});
        case FillMethod::Vertical:
            if (origin == FillOrigin::Top) return Box({box.min.x, box.max.y - size.y * amount}, box.max);
            return Box(box.min, {box.max.x, box.min.y + size.y * amount});
        case FillMethod::Radial360:
            return amount >= 1.f ? WholeBox(box) : Radial(box, origin, clockwise, amount);
    }
    return WholeBox(box);
}

}  // namespace lp::render

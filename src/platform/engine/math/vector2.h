/*
 * Holds a plain value type with componentwise arithmetic and geometric helpers; apart from the
 * compound assignments, operations return new values. The binary operators are built on the
 * compound ones, so the arithmetic lives in one place. Length-based helpers go through
 * sqrMagnitude, and the angle helpers combine Cross for the sine part with Dot for the cosine
 * part.
 */
#pragma once
// 2D float vector: screen and UI positions, texture coordinates, touch deltas.
#include <cmath>
#include <iosfwd>

#include "platform/engine/math/mathf.h"

namespace lp {

struct Vector2 {
    float x = 0.f;
    float y = 0.f;

    // Only declared here because the struct is still incomplete at this point; the constexpr
    // definitions follow it.
    static const Vector2 zero, one, up, down, left, right;

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Vectors shorter than 1e-5 have no usable direction and come back as zero.
    Vector2 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
    // The left operand is taken by value, so += changes a copy and the caller's vector stays as it
    // was.
    friend constexpr Vector2 operator+(Vector2 a, const Vector2& b) { return a += b; }
    friend constexpr Vector2 operator-(Vector2 a, const Vector2& b) { return a -= b; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return a *= s; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return a *= s; }
    friend constexpr Vector2 operator/(Vector2 a, float s) { return a /= s; }
    // Exact float comparison: a NaN component makes a vector unequal even to itself. Use
    // ApproxEqual for computed results.
    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    // z of the 3D cross product: positive when b lies counter-clockwise of a.
    static constexpr float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }
    static Vector2 Normalize(const Vector2& v) { return v.normalized(); }
    // A t outside 0..1 extrapolates: from (0, 0) to (4, 2), t = 1.5 gives (6, 3).
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }
    // Rotated 90 degrees counter-clockwise.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    // Expects a unit normal, since its length enters squared. Direction (1, -1) on normal (0, 1)
    // has dot -1, so 2 * normal is added and the result is (1, 1).
    static constexpr Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
        return direction - 2.f * Dot(normal, direction) * normal;
    }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistance) {
        const Vector2 delta = target - current;
        const float distance = delta.magnitude();
        // Returning target itself makes arrival exact, so callers can compare with ==. The zero
        // test matters when maxDistance is negative, where it prevents a division by zero;
        // otherwise a negative value moves away from target.
        if (distance <= maxDistance || distance == 0.f) return target;
        return current + delta * (maxDistance / distance);
    }
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        const float sqr = v.sqrMagnitude();
        // Comparing squares leaves the root to vectors that need shortening. A zero vector returns
        // here, so the division below never sees a zero length.
        if (sqr <= maxLength * maxLength) return v;
        return v * (maxLength / std::sqrt(sqr));
    }
    // Unsigned angle in degrees, 0..180; 0 when either vector is (near) zero.
    static float Angle(const Vector2& from, const Vector2& to) {
        if (from.magnitude() * to.magnitude() < 1e-15f) return 0.f;
        // Both arguments carry the same factor, the product of the two lengths, so neither vector
        // needs normalising first.
        return std::atan2(std::fabs(Cross(from, to)), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Angle(from, to), negative when turning from `from` to `to` is clockwise.
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        const float angle = Angle(from, to);
        // From (0, 1) to (1, 0) the cross is -1, giving -90. Exactly opposite vectors with a zero
        // cross give +180.
        return Cross(from, to) < 0.f ? -angle : angle;
    }
};

inline constexpr Vector2 Vector2::zero{0.f, 0.f};
inline constexpr Vector2 Vector2::one{1.f, 1.f};
inline constexpr Vector2 Vector2::up{0.f, 1.f};
inline constexpr Vector2 Vector2::down{0.f, -1.f};
inline constexpr Vector2 Vector2::left{-1.f, 0.f};
inline constexpr Vector2 Vector2::right{1.f, 0.f};

// The tolerance is absolute and applies to each component separately, so large coordinates may
// need a larger eps.
inline bool ApproxEqual(const Vector2& a, const Vector2& b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

std::ostream& operator<<(std::ostream& os, const Vector2& v);

}  // namespace lp

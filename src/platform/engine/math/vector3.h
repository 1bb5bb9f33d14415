/*
 * Holds the 3D value type that the quaternion code rotates and builds its axes from. Operations
 * return new values except for the compound assignments, on which the binary operators are built.
 * Cross and Dot carry the geometry: projection, reflection and the angle helpers are expressed
 * through them. Degenerate input is mostly answered with a defined result, such as a zero vector
 * or a zero angle, while plain division is unchecked.
 */
#pragma once
// 3D float vector in scene space: left-handed, x right, y up, z forward.
#include <cmath>
#include <iosfwd>

#include "platform/engine/math/mathf.h"

namespace lp {

struct Vector3 {
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;

    static const Vector3 zero, one, up, down, left, right, forward, back;

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Vectors shorter than 1e-5 have no usable direction and come back as zero.
    Vector3 normalized() const {
        // The fallback is exactly zero, which lets callers detect a missing direction with ==
        // Vector3::zero, as the quaternion factories do.
        const float m = magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // No zero check: dividing by 0 yields infinities or NaN.
    constexpr Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    friend constexpr Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
    friend constexpr Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return a *= s; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return a *= s; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return a /= s; }
    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;

    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the arguments negates the result. Cross(right, up) is forward,
    // and Cross(up, forward) is right.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 Normalize(const Vector3& v) { return v.normalized(); }
    // At t = 1 rounding can leave the result slightly off b, because it is computed as a + (b -
    // a).
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    // The normal must be unit length; a longer one overshoots the mirrored direction.
    static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
        return direction - 2.f * Dot(normal, direction) * normal;
    }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
        const Vector3 delta = target - current;
        const float distance = delta.magnitude();
        // Steps that would reach or pass target land on it exactly. The zero test covers a
        // negative maxDistance with current already at target, which would otherwise divide by
        // zero.
        if (distance <= maxDistance || distance == 0.f) return target;
        return current + delta * (maxDistance / distance);
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        const float sqr = v.sqrMagnitude();
        // maxLength is expected to be non-negative: squaring hides its sign here, but the scale
        // below would then flip the vector.
        if (sqr <= maxLength * maxLength) return v;
        return v * (maxLength / std::sqrt(sqr));
    }
    // Component of v along onNormal (which need not be unit length); zero for a zero normal.
    static constexpr Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        const float sqr = Dot(onNormal, onNormal);
        if (sqr < Mathf::Epsilon) return {};
        // Dividing by the squared length makes up for a normal that is not unit: v = (3, 4, 0) on
        // (2, 0, 0) gives 6 / 4 = 1.5, so the result is (3, 0, 0).
        return onNormal * (Dot(v, onNormal) / sqr);
    }
    // Removes the part along the normal, so (3, 4, 0) with normal (2, 0, 0) leaves (0, 4, 0). A
    // zero normal returns v unchanged.
    static constexpr Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        return v - Project(v, planeNormal);
    }
    // Unsigned angle in degrees, 0..180; 0 when either vector is (near) zero. atan2 keeps
    // small angles accurate where acos of the dot would not.
    static float Angle(const Vector3& from, const Vector3& to) {
        if (from.magnitude() * to.magnitude() < 1e-15f) return 0.f;
        return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Angle(from, to), negative only when Cross(from, to) points against axis.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        const float angle = Angle(from, to);
        // Only the sign of the dot is used, so axis need not be unit length. From forward to right
        // about up gives +90, and the reverse gives -90. An axis perpendicular to the cross
        // product leaves the angle positive.
        return Dot(Cross(from, to), axis) < 0.f ? -angle : angle;
    }
};

// inline lets every source file including this header share one definition of each constant.
inline constexpr Vector3 Vector3::zero{0.f, 0.f, 0.f};
inline constexpr Vector3 Vector3::one{1.f, 1.f, 1.f};
inline constexpr Vector3 Vector3::up{0.f, 1.f, 0.f};
inline constexpr Vector3 Vector3::down{0.f, -1.f, 0.f};
inline constexpr Vector3 Vector3::left{-1.f, 0.f, 0.f};
inline constexpr Vector3 Vector3::right{1.f, 0.f, 0.f};
inline constexpr Vector3 Vector3::forward{0.f, 0.f, 1.f};
inline constexpr Vector3 Vector3::back{0.f, 0.f, -1.f};

// Any NaN component fails its comparison, so the result is false.
inline bool ApproxEqual(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

std::ostream& operator<<(std::ostream& os, const Vector3& v);

}  // namespace lp

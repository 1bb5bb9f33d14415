#pragma once
// Unit quaternion rotation. a * b applies b first, then a (Hamilton product); q * v rotates v.
// With the left-handed y-up axes, positive angles turn +z towards +x about y, +y towards +z
// about x and +x towards +y about z. Euler angles (x, y, z) in degrees mean Qy * Qx * Qz:
// z is applied first, then x, then y.
#include <cmath>
#include <iosfwd>

#include "platform/engine/math/vector3.h"

namespace lp {

struct Matrix4x4;

struct Quaternion {
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;
    float w = 1.f;

    static const Quaternion identity;

    // Negation gives the same rotation; shortest-arc blends rely on it.
    constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }
    friend constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Rotates v; expects a unit quaternion.
    friend constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
        const Vector3 u{q.x, q.y, q.z};
        const Vector3 t = 2.f * Vector3::Cross(u, v);
        return v + q.w * t + Vector3::Cross(u, t);
    }
    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;

    // Each angle in [0, 360); Euler(eulerAngles()) gives the same rotation. At x = +-90 the
    // y and z turns share an axis, so z is reported as 0 and y carries the whole turn.
    Vector3 eulerAngles() const;
    Quaternion normalized() const { return Normalize(*this); }
    // Angle in degrees, in [0, 360]; identity gives angle 0 about +x.
    void ToAngleAxis(float& angleDegrees, Vector3& axis) const;

    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Exact for any non-zero quaternion, not only unit ones; zero gives identity.
    static constexpr Quaternion Inverse(const Quaternion& q) {
        const float n = Dot(q, q);
        if (n == 0.f) return {};
        return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
    }
    // Zero (or near zero) quaternions come back as identity.
    static Quaternion Normalize(const Quaternion& q);
    // Angle in degrees (0..180) of the rotation taking a to b.
    static float Angle(const Quaternion& a, const Quaternion& b);

    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // A zero axis gives identity.
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // Shortest rotation turning the direction of from onto that of to.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Rotation whose z axis is forward and whose y axis lies in the plane of forward and up.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up);
    // Rotation of the upper 3x3 block; column lengths (scale) are divided out first.
    static Quaternion FromMatrix(const Matrix4x4& m);
    // Moves from towards to by at most maxDegrees (never past to).
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);

    // Component blend along the shorter arc, then normalised.
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Constant-speed blend along the shorter arc.
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
        return SlerpUnclamped(a, b, Mathf::Clamp01(t));
    }
};

inline constexpr Quaternion Quaternion::identity{0.f, 0.f, 0.f, 1.f};

// Componentwise; q and -q are different here (see ApproxSameRotation).
inline bool ApproxEqual(const Quaternion& a, const Quaternion& b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps &&
           std::fabs(a.w - b.w) <= eps;
}
// True when a and b rotate alike, treating q and -q as equal.
inline bool ApproxSameRotation(const Quaternion& a, const Quaternion& b, float eps = 1e-5f) {
    return ApproxEqual(a, b, eps) || ApproxEqual(a, -b, eps);
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q);

}  // namespace lp

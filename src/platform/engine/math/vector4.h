/*
 * Holds a four-component value type in which w is treated like any other component. Arithmetic,
 * length, dot product and blending all include it, and nothing here divides by w. As with the
 * smaller vectors, binary operators work on a copy through the compound ones, and results are
 * returned by value.
 */
#pragma once
// 4D float vector: homogeneous points, matrix rows and columns, packed shader parameters.
#include <cmath>
#include <iosfwd>

#include "platform/engine/math/mathf.h"

namespace lp {

struct Vector4 {
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;
    // Defaults to 0, so a default-constructed vector equals zero; a point needs w = 1 set
    // explicitly.
    float w = 0.f;

    static const Vector4 zero, one;

    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector4 normalized() const {
        // w counts towards the length: (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8).
        // Lengths of 1e-5 or less give the zero vector.
        const float m = magnitude();
        return m > 1e-5f ? Vector4{x / m, y / m, z / m, w / m} : Vector4{};
    }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4& operator+=(const Vector4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    constexpr Vector4& operator-=(const Vector4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    constexpr Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    // Scales w as well, so dividing a homogeneous point by its own w brings w to 1.
    constexpr Vector4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    friend constexpr Vector4 operator+(Vector4 a, const Vector4& b) { return a += b; }
    friend constexpr Vector4 operator-(Vector4 a, const Vector4& b) { return a -= b; }
    friend constexpr Vector4 operator*(Vector4 a, float s) { return a *= s; }
    friend constexpr Vector4 operator*(float s, Vector4 a) { return a *= s; }
    friend constexpr Vector4 operator/(Vector4 a, float s) { return a /= s; }
    friend constexpr bool operator==(const Vector4&, const Vector4&) = default;

    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }
    // t is not limited, so values outside 0..1 extrapolate; w is blended too.
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
};

inline constexpr Vector4 Vector4::zero{0.f, 0.f, 0.f, 0.f};
inline constexpr Vector4 Vector4::one{1.f, 1.f, 1.f, 1.f};

// All four components must lie within eps, the bound itself included.
inline bool ApproxEqual(const Vector4& a, const Vector4& b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps &&
           std::fabs(a.w - b.w) <= eps;
}

std::ostream& operator<<(std::ostream& os, const Vector4& v);

}  // namespace lp

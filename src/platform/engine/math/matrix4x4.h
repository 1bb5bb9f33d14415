#pragma once
// 4x4 float matrix acting on column vectors, stored column-major (m[col * 4 + row]) so it can
// go to the GPU as is. a * b applies b first. The translation sits in column 3.
// Projections follow the OpenGL clip convention: the camera looks down -z in view space and
// depth maps to -1 (near) .. +1 (far).
#include <iosfwd>

#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace lp {

struct Matrix4x4 {
    float m[16]{};

    static const Matrix4x4 identity, zero;

    constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }
    constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }

    constexpr Vector4 GetColumn(int i) const { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]}; }
    constexpr void SetColumn(int i, const Vector4& v) {
        m[i * 4] = v.x;
        m[i * 4 + 1] = v.y;
        m[i * 4 + 2] = v.z;
        m[i * 4 + 3] = v.w;
    }
    constexpr Vector4 GetRow(int i) const { return {m[i], m[4 + i], m[8 + i], m[12 + i]}; }
    constexpr void SetRow(int i, const Vector4& v) {
        m[i] = v.x;
        m[4 + i] = v.y;
        m[8 + i] = v.z;
        m[12 + i] = v.w;
    }
    constexpr Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

    // Rotation part, from the z (forward) and y (up) columns.
    Quaternion rotation() const;
    // Column lengths; x is negated when the 3x3 part mirrors, so TRS(GetPosition(),
    // rotation(), lossyScale()) rebuilds any matrix that ValidTRS() accepts.
    Vector3 lossyScale() const;
    // General inverse; a singular matrix gives zero.
    Matrix4x4 inverse() const;
    constexpr Matrix4x4 transpose() const {
        Matrix4x4 t;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) t(c, r) = (*this)(r, c);
        return t;
    }
    float determinant() const;
    // Bottom row (0, 0, 0, 1), finite values and mutually perpendicular basis columns.
    bool ValidTRS() const;

    // Full transform with the divide by w (for projections).
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform, ignoring the bottom row.
    constexpr Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Direction transform: no translation.
    constexpr Vector3 MultiplyVector(const Vector3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }

    friend constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                r(row, c) = a(row, 0) * b(0, c) + a(row, 1) * b(1, c) + a(row, 2) * b(2, c) + a(row, 3) * b(3, c);
        return r;
    }
    friend constexpr Vector4 operator*(const Matrix4x4& a, const Vector4& v) {
        return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
                a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
                a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
                a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
    }
    friend constexpr bool operator==(const Matrix4x4&, const Matrix4x4&) = default;

    static constexpr Matrix4x4 Translate(const Vector3& v) {
        return {{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, v.x, v.y, v.z, 1.f}};
    }
    static constexpr Matrix4x4 Scale(const Vector3& v) {
        return {{v.x, 0.f, 0.f, 0.f, 0.f, v.y, 0.f, 0.f, 0.f, 0.f, v.z, 0.f, 0.f, 0.f, 0.f, 1.f}};
    }
    // Scaling by 2 / |q|^2 keeps a slightly off-unit quaternion a pure rotation.
    static constexpr Matrix4x4 Rotate(const Quaternion& q) {
        const float n = Quaternion::Dot(q, q);
        const float s = n > 0.f ? 2.f / n : 0.f;
        const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
        const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
        const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
        return {{1.f - (yy + zz), xy + wz, xz - wy, 0.f,  //
                 xy - wz, 1.f - (xx + zz), yz + wx, 0.f,  //
                 xz + wy, yz - wx, 1.f - (xx + yy), 0.f,  //
                 0.f, 0.f, 0.f, 1.f}};
    }
    // Translate(position) * Rotate(rotation) * Scale(scale): scale first, translation last.
    static constexpr Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
        Matrix4x4 r = Rotate(rotation);
        for (int i = 0; i < 3; ++i) {
            r.m[i] *= scale.x;
            r.m[4 + i] *= scale.y;
            r.m[8 + i] *= scale.z;
        }
        r.m[12] = position.x;
        r.m[13] = position.y;
        r.m[14] = position.z;
        return r;
    }
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static constexpr Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
        Matrix4x4 r;
        r(0, 0) = 2.f / (right - left);
        r(1, 1) = 2.f / (top - bottom);
        r(2, 2) = -2.f / (zFar - zNear);
        r(0, 3) = -(right + left) / (right - left);
        r(1, 3) = -(top + bottom) / (top - bottom);
        r(2, 3) = -(zFar + zNear) / (zFar - zNear);
        r(3, 3) = 1.f;
        return r;
    }
    // Off-centre perspective; left..top are measured on the near plane.
    static constexpr Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
        Matrix4x4 r;
        r(0, 0) = 2.f * zNear / (right - left);
        r(1, 1) = 2.f * zNear / (top - bottom);
        r(0, 2) = (right + left) / (right - left);
        r(1, 2) = (top + bottom) / (top - bottom);
        r(2, 2) = -(zFar + zNear) / (zFar - zNear);
        r(2, 3) = -2.f * zFar * zNear / (zFar - zNear);
        r(3, 2) = -1.f;
        return r;
    }
};

inline constexpr Matrix4x4 Matrix4x4::identity{{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}};
inline constexpr Matrix4x4 Matrix4x4::zero{};

bool ApproxEqual(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-5f);

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

}  // namespace lp

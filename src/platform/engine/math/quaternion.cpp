#include "platform/engine/math/quaternion.h"

#include <ostream>

#include "platform/engine/math/matrix4x4.h"

namespace lp {

namespace {

// Rotation with the given orthonormal columns. Shepperd's method: divide by the largest of
// the four candidate diagonal terms so nothing is ever taken from a tiny square root.
Quaternion FromBasis(const Vector3& c0, const Vector3& c1, const Vector3& c2) {
    const float m00 = c0.x, m10 = c0.y, m20 = c0.z;
    const float m01 = c1.x, m11 = c1.y, m21 = c1.z;
    const float m02 = c2.x, m12 = c2.y, m22 = c2.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.f) {
        const float s = std::sqrt(trace + 1.f) * 2.f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::Normalize(const Quaternion& q) {
    const float n = std::sqrt(Dot(q, q));
    if (n < 1e-5f) return identity;
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // atan2 of the relative rotation stays accurate for tiny angles, unlike acos of the dot.
    const Quaternion r = Inverse(a) * b;
    const float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return 2.f * std::atan2(s, std::fabs(r.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    const float hx = xDegrees * Mathf::Deg2Rad * 0.5f;
    const float hy = yDegrees * Mathf::Deg2Rad * 0.5f;
    const float hz = zDegrees * Mathf::Deg2Rad * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    // Qy * Qx * Qz multiplied out.
    return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
}

Vector3 Quaternion::eulerAngles() const {
    const Quaternion q = normalized();
    const float m00 = 1.f - 2.f * (q.y * q.y + q.z * q.z);
    const float m01 = 2.f * (q.x * q.y - q.w * q.z);
    const float m10 = 2.f * (q.x * q.y + q.w * q.z);
    const float m11 = 1.f - 2.f * (q.x * q.x + q.z * q.z);
    const float m12 = 2.f * (q.y * q.z - q.w * q.x);
    const float m20 = 2.f * (q.x * q.z - q.w * q.y);
    const float m21 = 2.f * (q.y * q.z + q.w * q.x);
    // Row 1 of Ry*Rx*Rz is (cos x sin z, cos x cos z, -sin x).
    const float cosX = std::sqrt(m10 * m10 + m11 * m11);
    const float ex = std::atan2(-m12, cosX);
    // At the lock the pair (m10, m11) is rounding noise, so z is pinned to 0.
    const float ez = cosX > 1e-5f ? std::atan2(m10, m11) : 0.f;
    // Undo z, leaving Ry*Rx, whose first column (cos y, 0, -sin y) is well conditioned even
    // at the lock; this also absorbs any error in ez.
    const float cz = std::cos(ez), sz = std::sin(ez);
    const float ey = std::atan2(-(cz * m20 - sz * m21), cz * m00 - sz * m01);
    return {Mathf::Repeat(ex * Mathf::Rad2Deg, 360.f), Mathf::Repeat(ey * Mathf::Rad2Deg, 360.f),
            Mathf::Repeat(ez * Mathf::Rad2Deg, 360.f)};
}

void Quaternion::ToAngleAxis(float& angleDegrees, Vector3& axis) const {
    const Quaternion q = normalized();
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    angleDegrees = 2.f * std::atan2(s, q.w) * Mathf::Rad2Deg;
    axis = s > 1e-7f ? Vector3{q.x / s, q.y / s, q.z / s} : Vector3::right;
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = axis.normalized();
    if (n == Vector3::zero) return identity;
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 f = from.normalized();
    const Vector3 t = to.normalized();
    if (f == Vector3::zero || t == Vector3::zero) return identity;
    const float d = Vector3::Dot(f, t);
    if (d < -0.999999f) {
        // Opposite directions: any perpendicular axis works; take one that is not degenerate.
        Vector3 axis = Vector3::Cross(Vector3::right, f);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, f);
        axis = axis.normalized();
        return {axis.x, axis.y, axis.z, 0.f};
    }
    const Vector3 c = Vector3::Cross(f, t);
    return Normalize({c.x, c.y, c.z, 1.f + d});
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 z = forward.normalized();
    if (z == Vector3::zero) return identity;
    const Vector3 x = Vector3::Cross(up, z).normalized();
    // Up gives no sideways direction when parallel to forward (or zero).
    if (x == Vector3::zero) return FromToRotation(Vector3::forward, z);
    return FromBasis(x, Vector3::Cross(z, x), z);
}

Quaternion Quaternion::FromMatrix(const Matrix4x4& m) {
    return FromBasis(ToVector3(m.GetColumn(0)).normalized(), ToVector3(m.GetColumn(1)).normalized(),
                     ToVector3(m.GetColumn(2)).normalized());
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.f || angle <= maxDegrees) return to;
    return SlerpUnclamped(from, to, maxDegrees / angle);
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    const Quaternion c = Dot(a, b) < 0.f ? -b : b;
    return Normalize({a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t,
                      a.w + (c.w - a.w) * t});
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float d = Dot(a, b);
    Quaternion c = b;
    if (d < 0.f) {
        c = -b;
        d = -d;
    }
    // Nearly equal: sin(theta) is too small to divide by, and a straight blend is exact enough.
    if (d > 0.9995f) return LerpUnclamped(a, c, t);
    const float theta = std::acos(d);
    const float sinTheta = std::sin(theta);
    const float wa = std::sin((1.f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    return Normalize({wa * a.x + wb * c.x, wa * a.y + wb * c.y, wa * a.z + wb * c.z, wa * a.w + wb * c.w});
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace lp

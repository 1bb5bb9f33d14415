/*
 * Inverts, decomposes, checks and prints matrices, and builds the symmetric perspective
 * projection. The inverse and the determinant share one path: Adjugate fills a 16-float array, and
 * DeterminantFromAdjugate combines it with the source matrix, so the adjugate has to be computed
 * first. Rotation and scale are read from the basis columns instead, with a mirror folded into the
 * x scale.
 */
#include "platform/engine/math/matrix4x4.h"

#include <cmath>
#include <ostream>

namespace lp {

namespace {

// Transposed cofactor matrix (the adjugate). The expansion is layout-agnostic: the adjugate of
// the transpose is the transpose of the adjugate.
void Adjugate(const float* m, float* inv) {
    // Each entry is a signed 3x3 minor. This one leaves out the row and column of m[0]; inv[4] is
    // the cofactor of m[1], with the minus sign of an odd position. The output must not overlap
    // the input, because elements of m are still read after the first entries are written.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}

// Expands along column 0, pairing each element with its cofactor. For a diagonal of 2, 3, 4, 1,
// inv[0] is 12 and the other terms vanish, giving 24.
float DeterminantFromAdjugate(const float* m, const float* inv) {
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

Vector3 Column3(const Matrix4x4& m, int i) { return ToVector3(m.GetColumn(i)); }

}  // namespace

// Column 0 is not consulted, so a mirrored x axis leaves the result unchanged and shows up only in
// lossyScale().
Quaternion Matrix4x4::rotation() const { return Quaternion::LookRotation(Column3(*this, 2), Column3(*this, 1)); }

Vector3 Matrix4x4::lossyScale() const {
    const Vector3 c0 = Column3(*this, 0), c1 = Column3(*this, 1), c2 = Column3(*this, 2);
    // The triple product is the determinant of the 3x3 part, negative when an odd number of axes
    // is flipped. Which axis it was cannot be recovered: Scale(1, -2, 1) comes back as (-1, 2, 1),
    // and rotation() supplies the half turn about z that makes up the difference.
    const float mirror = Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0.f ? -1.f : 1.f;
    return {mirror * c0.magnitude(), c1.magnitude(), c2.magnitude()};
}

Matrix4x4 Matrix4x4::inverse() const {
    Matrix4x4 r;
    Adjugate(m, r.m);
    const float det = DeterminantFromAdjugate(m, r.m);
    // Tests for exact zero rather than a tolerance, because small scales are still invertible: a
    // uniform scale of 0.001 has a determinant of only about 1e-9. Overflow and NaN also end up
    // here.
    if (det == 0.f || !std::isfinite(det)) return zero;
    const float invDet = 1.f / det;
    for (float& v : r.m) v *= invDet;
    return r;
}

float Matrix4x4::determinant() const {
    float inv[16];
    Adjugate(m, inv);
    return DeterminantFromAdjugate(m, inv);
}

// Neither handedness nor size is checked: mirrored matrices pass, and so does a zero-length
// column, so true does not mean invertible.
bool Matrix4x4::ValidTRS() const {
    for (float v : m)
        if (!std::isfinite(v)) return false;
    if (GetRow(3) != Vector4{0.f, 0.f, 0.f, 1.f}) return false;
    const Vector3 c[3] = {Column3(*this, 0), Column3(*this, 1), Column3(*this, 2)};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            // Dividing the dot product by both lengths would give the cosine of the angle, so
            // multiplying the limit by them makes the test independent of scale. Columns may stray
            // about 0.006 degrees from perpendicular.
            const float scale = c[i].magnitude() * c[j].magnitude();
            if (std::fabs(Vector3::Dot(c[i], c[j])) > 1e-4f * scale) return false;
        }
    return true;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    const Vector4 v = *this * ToVector4(p, 1.f);
    // With w at zero the point has no finite image, so the undivided x, y and z are returned.
    if (v.w == 0.f) return ToVector3(v);
    return ToVector3(v) / v.w;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    // Cotangent of half the vertical angle: 90 degrees gives 1, and a narrower view gives a larger
    // factor.
    const float f = 1.f / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    // With near 1 and far 3 these two entries are -2 and -3. A point at z = -1 gets depth 2 - 3 =
    // -1 over w = 1, and one at z = -3 gets 6 - 3 = 3 over w = 3, which is +1.
    r(2, 2) = (zFar + zNear) / (zNear - zFar);
    r(2, 3) = 2.f * zFar * zNear / (zNear - zFar);
    // Makes w equal to -z, the distance in front of the camera, so the later divide shrinks far
    // points.
    r(3, 2) = -1.f;
    return r;
}

bool ApproxEqual(const Matrix4x4& a, const Matrix4x4& b, float eps) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > eps) return false;
    return true;
}

// Prints row by row, although storage runs by column, with semicolons between rows.
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
    os << '[';
    for (int r = 0; r < 4; ++r) {
        os << (r ? "; " : "");
        for (int c = 0; c < 4; ++c) os << (c ? ", " : "") << m(r, c);
    }
    return os << ']';
}

}  // namespace lp

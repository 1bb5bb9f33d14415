/*
 * Writes the three vector types to a stream as parenthesised, comma-separated components; digits
 * follow the precision and flags already set on the stream.
 */
#include "platform/engine/math/vector.h"

#include <ostream>

namespace lp {

std::ostream& operator<<(std::ostream& os, const Vector2& v) { return os << '(' << v.x << ", " << v.y << ')'; }

std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

}  // namespace lp

#include "platform/engine/math/color.h"

#include <ostream>

namespace lp {

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

// Bytes go out as numbers, not characters.
std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << "RGBA32(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ')';
}

}  // namespace lp

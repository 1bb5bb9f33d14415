#pragma once
// Axes: which components of a vector an operation touches, as the scale and alignment helpers
// name them in content ("X" … "XYZ").
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/math/vector3.h"

namespace lp {

enum class Axes { X = 0, Y = 1, Z = 2, XZ = 3, XY = 4, YZ = 5, XYZ = 6 };

template <>
struct EnumNames<Axes> {
    static constexpr std::pair<std::string_view, Axes> entries[] = {
        {"X", Axes::X},   {"Y", Axes::Y},   {"Z", Axes::Z},     {"XZ", Axes::XZ},
        {"XY", Axes::XY}, {"YZ", Axes::YZ}, {"XYZ", Axes::XYZ},
    };
};

struct AxisMask {
    bool x, y, z;
};

constexpr AxisMask MaskOf(Axes axes) {
    switch (axes) {
        case Axes::X: return {true, false, false};
        case Axes::Y: return {false, true, false};
        case Axes::Z: return {false, false, true};
        case Axes::XZ: return {true, false, true};
        case Axes::XY: return {true, true, false};
        case Axes::YZ: return {false, true, true};
        case Axes::XYZ: return {true, true, true};
    }
    return {false, false, false};
}

// `base` with the components `axes` names taken from `from`.
constexpr Vector3 WithAxes(Vector3 base, const Vector3& from, Axes axes) {
    const AxisMask mask = MaskOf(axes);
    if (mask.x) base.x = from.x;
    if (mask.y) base.y = from.y;
    if (mask.z) base.z = from.z;
    return base;
}

}  // namespace lp

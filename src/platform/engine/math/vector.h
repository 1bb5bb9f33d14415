#pragma once
// The vector types and the explicit conversions between them; dropping or adding a
// component is always spelled out at the call site.
#include "platform/engine/math/vector2.h"
#include "platform/engine/math/vector3.h"
#include "platform/engine/math/vector4.h"

namespace lp {

constexpr Vector2 ToVector2(const Vector3& v) { return {v.x, v.y}; }
constexpr Vector2 ToVector2(const Vector4& v) { return {v.x, v.y}; }
constexpr Vector3 ToVector3(const Vector2& v, float z = 0.f) { return {v.x, v.y, z}; }
constexpr Vector3 ToVector3(const Vector4& v) { return {v.x, v.y, v.z}; }
// w = 1 for a point, 0 for a direction.
constexpr Vector4 ToVector4(const Vector3& v, float w = 0.f) { return {v.x, v.y, v.z, w}; }

}  // namespace lp

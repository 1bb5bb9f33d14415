#pragma once
// A ray and what a ray cast reports about the surface it met.
#include "platform/engine/math/vector3.h"

namespace lp {

class Collider;
class GameObject;
class Transform;

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward;  // ray casts normalise it

    Vector3 GetPoint(float distance) const { return origin + direction.normalized() * distance; }
};

struct RaycastHit {
    // Valid until the end of the frame (destroyed objects go then).
    Collider* collider = nullptr;
    Vector3 point;
    // Unit surface normal, turned to face the ray's origin.
    Vector3 normal;
    // From the ray's origin to point, in world units.
    float distance = 0.f;

    Transform* transform() const;
    GameObject* gameObject() const;
};

}  // namespace lp

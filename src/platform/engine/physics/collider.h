#pragma once
// Colliders: shapes that ray casts can hit, placed by their object's transform (scale
// included). An enabled collider on an active object is known to Physics; the object's layer is
// the collider's layer.
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math/math.h"
#include "platform/engine/physics/ray.h"

namespace lp {

class Physics;

class Collider : public Component {
public:
    Vector3 center;  // in the object's local space

    ~Collider() override;

    // Casts against this collider alone. A ray that starts inside leaves through the surface:
    // the hit is where it exits, with the normal turned inwards (towards the origin).
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The world placement, recomputed only when a transform on the chain to the root changed.
    struct Pose {
        Matrix4x4 localToWorld;
        Matrix4x4 worldToLocal;
        Vector3 lossyScale;
        bool invertible = false;
    };
    // The shape test; `direction` is unit length and hits beyond maxDistance are misses.
    virtual bool CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                           RaycastHit& hit) const = 0;

private:
    friend class Physics;
    bool CastUnit(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit) const;
    const Pose& CurrentPose() const;

    struct Link {
        const Transform* transform;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    mutable std::vector<Link> chain_;  // this transform first, then its ancestors
    mutable Pose pose_;
    Physics* physics_ = nullptr;  // where it is registered, if anywhere
    uint32_t physicsIndex_ = UINT32_MAX;
};

// An oriented box: `size` along the local axes around `center`, then the object's transform.
class BoxCollider : public Collider {
public:
    Vector3 size = Vector3::one;

protected:
    bool CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                   RaycastHit& hit) const override;
};

// A sphere around `center`; its radius grows with the largest axis of the object's world scale.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;

protected:
    bool CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                   RaycastHit& hit) const override;
};

}  // namespace lp

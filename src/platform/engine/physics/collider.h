#pragma once
// Colliders: shapes that ray casts can hit, placed by their object's transform (scale
// included). An enabled collider on an active object is known to Physics; the object's layer is
// the collider's layer.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math/math.h"
#include "platform/engine/physics/ray.h"
#include "platform/engine/physics/transform_chain.h"

namespace lp {

class Physics;

class Collider : public Component {
public:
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
    // Every kind of collider names its shape here (see ShapeExtent).
    enum class Shape : uint8_t { Box, Sphere };
    explicit Collider(Shape shape) : shape_(shape) {}

    // The shape test; `direction` is unit length and hits beyond maxDistance are misses.
    virtual bool CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                           RaycastHit& hit) const = 0;
    // A world-space sphere holding the shape; a negative radius when it cannot be hit.
    virtual void WorldBounds(Vector3& center, float& radius) const = 0;
    const Pose& CurrentPose() const;

private:
    friend class Physics;
    // The shape's size settings (a sphere's radius in x), read without a virtual call.
    Vector3 ShapeExtent() const;
    bool CastUnit(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit) const;

    mutable TransformChain chain_;  // this transform first, then its ancestors
    mutable Pose pose_;
    Physics* physics_ = nullptr;  // where it is registered, if anywhere
    uint32_t physicsIndex_ = UINT32_MAX;
    Shape shape_;

public:
    // In the object's local space. Declared last so that the shape settings of the derived
    // class come right after it, on the same cache line, for the cast loop.
    Vector3 center;
};

// An oriented box: `size` along the local axes around `center`, then the object's transform.
class BoxCollider : public Collider {
public:
    Vector3 size = Vector3::one;

    BoxCollider() : Collider(Shape::Box) {}

protected:
    bool CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                   RaycastHit& hit) const override;
    void WorldBounds(Vector3& center, float& radius) const override;
};

// A sphere around `center`; its radius grows with the largest axis of the object's world scale.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    SphereCollider() : Collider(Shape::Sphere) {}

protected:
    bool CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                   RaycastHit& hit) const override;
    void WorldBounds(Vector3& center, float& radius) const override;
};

inline Vector3 Collider::ShapeExtent() const {
    if (shape_ == Shape::Box) return static_cast<const BoxCollider*>(this)->size;
    return {static_cast<const SphereCollider*>(this)->radius, 0.f, 0.f};
}

}  // namespace lp

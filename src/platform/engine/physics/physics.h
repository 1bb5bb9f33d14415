#pragma once
// Physics: ray casts against the enabled colliders of active objects. One per runtime.
// Colliders join in OnEnable and leave in OnDisable; a collider whose object is being destroyed
// is no longer hit, even before the end of the frame frees it. Casts do not allocate in steady
// state (RaycastAll into a caller's vector reuses its capacity).
#include <cstdint>
#include <vector>

#include "platform/engine/math/math.h"
#include "platform/engine/physics/layer_mask.h"
#include "platform/engine/physics/ray.h"

namespace lp {

class Collider;

class Physics {
public:
    // Every layer but "Ignore Raycast" (2).
    static constexpr int kDefaultRaycastLayers = ~(1 << 2);

    Physics() = default;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;
    ~Physics();

    static Physics& Get();

    // The nearest hit within maxDistance among colliders whose object's layer is in layerMask.
    // A ray starting inside a collider hits it where it leaves (see Collider::Raycast). Equal
    // distances go to whichever collider the list holds first.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                 int layerMask = kDefaultRaycastLayers) const;
    // Every hit, nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                       int layerMask = kDefaultRaycastLayers) const;
    // The same into `hits` (cleared first); returns the count.
    int RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance = Mathf::Infinity,
                   int layerMask = kDefaultRaycastLayers) const;

    int colliderCount() const { return static_cast<int>(entries_.size()); }

private:
    friend class Collider;

    // What the cast loop reads first, side by side for every collider: a copy of its own
    // transform's local values and of its shape, taken when its world bounding sphere was made.
    // While a root collider's copy still matches, a ray that misses the sphere skips it; a
    // collider with a parent is always cast in full (its ancestors could have moved).
    struct Entry {
        Collider* collider;
        const Transform* transform;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        Vector3 center;
        Vector3 extent;
        Vector3 boundsCenter;
        float boundsRadius;  // negative: nothing to hit
        bool rooted;
    };

    void Add(Collider* collider);
    void Remove(Collider* collider);
    // False when the collider certainly cannot give a hit nearer than `nearest`.
    bool MayHit(Entry& entry, const Vector3& origin, const Vector3& direction, float nearest) const;
    static void Refresh(Entry& entry);
    bool Candidate(const Collider* collider, int layerMask) const;

    // Mutable: casts refresh the copies they find out of date.
    mutable std::vector<Entry> entries_;
};

}  // namespace lp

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
#include "platform/engine/physics/transform_chain.h"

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
    // While the copy still matches, and the transforms above it are unchanged too, a ray that
    // misses the sphere skips the collider.
    struct Entry {
        Collider* collider;
        const Transform* transform;
        const Transform* parent;  // as when the sphere was made
        LocalValues local;
        Vector3 center;
        Vector3 extent;
        Vector3 boundsCenter;
        float boundsRadius;         // negative: nothing to hit
        uint32_t ancestry;          // with a parent: its place in ancestries_
        uint32_t ancestryRevision;  // the ancestry's revision when the sphere was made
    };
    // The transforms above the colliders under one parent, checked at most once per cast
    // however many colliders that parent holds: items on a page share their page.
    struct Ancestry {
        TransformChain chain;  // the parent first
        uint64_t checkedInCast = 0;
        uint32_t revision = 0;  // moves on whenever the chain is found changed
        uint32_t users = 0;     // entries under it; none: free for another parent
    };
    static constexpr uint32_t kNoAncestry = UINT32_MAX;

    void Add(Collider* collider);
    void Remove(Collider* collider);
    // False when the collider certainly cannot give a hit nearer than `nearest`.
    bool MayHit(Entry& entry, const Vector3& origin, const Vector3& direction, float nearest) const;
    // The ancestry of an entry whose parent is the one it was made with is unchanged since.
    bool AncestryHolds(const Entry& entry) const;
    void Refresh(Entry& entry) const;
    uint32_t Acquire(const Transform* parent) const;
    void Release(uint32_t ancestry) const;
    bool Candidate(const Collider* collider, int layerMask) const;

    // Mutable: casts refresh the copies they find out of date.
    mutable std::vector<Entry> entries_;
    mutable std::vector<Ancestry> ancestries_;
    mutable uint64_t casts_ = 0;
};

}  // namespace lp

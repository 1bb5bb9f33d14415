/*
 * Holds one entry per registered collider and answers ray casts by walking them all. For each
 * entry MayHit first compares the cached local values, shape and ancestors with the live ones,
 * calls Refresh when they differ, then tests the bounding sphere; only survivors with a matching
 * layer reach the collider's exact CastUnit. Entries under one parent share a counted Ancestry,
 * whose revision tells each of them that something above has moved. The caches change inside const
 * casts, so casts must not run at the same time on several threads.
 */
#include "platform/engine/physics/physics.h"

#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/global.h"
#include "platform/engine/physics/collider.h"

namespace lp {

Physics& Physics::Get() { return Global<Physics>(); }

Physics::~Physics() {
    // A collider may outlive this object; with its pointer cleared, its destructor won't call
    // Remove here.
    for (const Entry& e : entries_) {
        e.collider->physics_ = nullptr;
        e.collider->physicsIndex_ = UINT32_MAX;
    }
}

void Physics::Add(Collider* collider) {
    if (collider->physics_ == this) return;
    if (collider->physics_) collider->physics_->Remove(collider);
    collider->physics_ = this;
    collider->physicsIndex_ = static_cast<uint32_t>(entries_.size());
    Entry entry{};
    entry.collider = collider;
    entry.transform = collider->transform();
    entry.ancestry = kNoAncestry;
    Refresh(entry);
    entries_.push_back(entry);
}

// Swap with the last entry: O(1), and casts never run while the list changes.
void Physics::Remove(Collider* collider) {
    if (collider->physics_ != this) return;
    const uint32_t index = collider->physicsIndex_;
    // Released before the entry is overwritten, or the ancestry's user count would never drop to
    // zero and its place could not be used again.
    if (entries_[index].ancestry != kNoAncestry) Release(entries_[index].ancestry);
    entries_[index] = entries_.back();
    // When the collider is itself the last entry this writes its own index, which is why its
    // fields are reset only afterwards.
    entries_[index].collider->physicsIndex_ = index;
    entries_.pop_back();
    collider->physics_ = nullptr;
    collider->physicsIndex_ = UINT32_MAX;
}

// An ancestry already held for the parent, else a free or new one.
uint32_t Physics::Acquire(const Transform* parent) const {
    uint32_t chosen = kNoAncestry;
    for (uint32_t i = 0; i < ancestries_.size(); ++i) {
        const Ancestry& a = ancestries_[i];
        if (a.users > 0 && a.chain.first() == parent) {
            ++ancestries_[i].users;
            return i;
        }
        if (a.users == 0 && chosen == kNoAncestry) chosen = i;
    }
    if (chosen == kNoAncestry) {
        chosen = static_cast<uint32_t>(ancestries_.size());
        ancestries_.emplace_back();
    }
    Ancestry& a = ancestries_[chosen];
    a.chain.Take(parent);
    // The revision carries on from the place's former use instead of starting again, so a number
    // noted earlier can't match the new chain.
    ++a.revision;
    a.users = 1;
    return chosen;
}

void Physics::Release(uint32_t ancestry) const { --ancestries_[ancestry].users; }

// Checked in full: outside a cast the transforms may have moved since the last one checked it.
void Physics::Refresh(Entry& e) const {
    const Transform* t = e.transform;
    const Transform* parent = t->parent();
    if (parent != e.parent || (parent && e.ancestry == kNoAncestry)) {
        // Releasing first lets an entry that was the sole user take the same place again for its
        // new parent.
        if (e.ancestry != kNoAncestry) Release(e.ancestry);
        e.ancestry = parent ? Acquire(parent) : kNoAncestry;
        e.parent = parent;
    }
    if (parent) {
        // Taken only after Acquire, which may grow ancestries_ and move its elements. A shared
        // ancestry it returned may itself be out of date, hence the check.
        Ancestry& a = ancestries_[e.ancestry];
        if (!a.chain.Holds()) {
            a.chain.Take(parent);
            ++a.revision;
        }
        e.ancestryRevision = a.revision;
    }
    e.local = LocalValues::Of(*t);
    e.center = e.collider->center;
    e.extent = e.collider->ShapeExtent();
    e.collider->WorldBounds(e.boundsCenter, e.boundsRadius);
    // Room for rounding, so a ray that grazes the shape is never turned away here.
    if (e.boundsRadius >= 0.f) e.boundsRadius = e.boundsRadius * 1.0001f + 1e-4f;
}

bool Physics::AncestryHolds(const Entry& e) const {
    Ancestry& a = ancestries_[e.ancestry];
    // With ten colliders under one parent, the first walks the chain and the other nine only
    // compare revisions. If that walk moves the revision from 4 to 5, each entry still holding 4
    // is refreshed in its turn.
    if (a.checkedInCast != casts_) {
        a.checkedInCast = casts_;
        // Its first transform is the entry's live parent.
        if (!a.chain.Holds()) {
            a.chain.Take(e.parent);
            ++a.revision;
        }
    }
    return a.revision == e.ancestryRevision;
}

bool Physics::MayHit(Entry& e, const Vector3& origin, const Vector3& direction, float nearest) const {
    const Transform* t = e.transform;
    const Collider& c = *e.collider;
    const Transform* parent = t->parent();
    // The parent is compared first because AncestryHolds reads the chain through e.parent, which
    // is known to be alive only when it equals the live parent.
    const bool holds = parent == e.parent && e.local.Match(*t) && LocalValues::Same(c.center, e.center) &&
                       LocalValues::Same(c.ShapeExtent(), e.extent) && (!parent || AncestryHolds(e));
    if (!holds) Refresh(e);
    if (e.boundsRadius < 0.f) return false;
    const Vector3 toCenter = e.boundsCenter - origin;
    const float along = Vector3::Dot(toCenter, direction);
    // Skips spheres wholly behind the origin or starting past the nearest hit: along 10 with
    // radius 2 begins at 8, too far when nearest is 7.
    if (along < -e.boundsRadius || along - e.boundsRadius > nearest) return false;
    // The offset from the ray, not |toCenter|^2 - along^2, which cancels badly far away.
    return (toCenter - direction * along).sqrMagnitude() <= e.boundsRadius * e.boundsRadius;
}

bool Physics::Candidate(const Collider* collider, int layerMask) const {
    // Read at each cast, so a changed layer needs no refresh of the entry.
    const int layer = collider->gameObject()->layer;
    return layer >= 0 && layer < LayerMask::kLayerCount && (layerMask & (1 << layer)) != 0 &&
           !collider->isDestroying();
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) const {
    // Raised before any entry is looked at, so the first cast is number 1 and differs from the 0
    // of a new ancestry.
    ++casts_;
    const Vector3 direction = ray.direction.normalized();
    // Written as a negation so that a NaN distance is refused too.
    if (direction == Vector3::zero || !(maxDistance >= 0.f)) return false;
    bool found = false;
    float nearest = maxDistance;
    RaycastHit candidate;
    for (Entry& e : entries_) {
        // Passing the nearest distance so far prunes every farther shape.
        if (!MayHit(e, ray.origin, direction, nearest) || !Candidate(e.collider, layerMask)) continue;
        // CastUnit accepts a distance equal to nearest, so the strict compare keeps the earlier of
        // two equal hits, while !found lets through a first hit exactly at maxDistance.
        if (e.collider->CastUnit(ray.origin, direction, nearest, candidate) && (!found || candidate.distance < nearest)) {
            hit = candidate;
            nearest = candidate.distance;
            found = true;
        }
    }
    return found;
}

int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, int layerMask) const {
    hits.clear();
    ++casts_;
    const Vector3 direction = ray.direction.normalized();
    if (direction == Vector3::zero || !(maxDistance >= 0.f)) return 0;
    RaycastHit candidate;
    for (Entry& e : entries_) {
        if (!MayHit(e, ray.origin, direction, maxDistance) || !Candidate(e.collider, layerMask) ||
            !e.collider->CastUnit(ray.origin, direction, maxDistance, candidate))
            continue;
        // Insertion keeps the order stable without the scratch buffer a stable sort would take.
        hits.push_back(candidate);
        // With 2 and 5 held, a new 3 swaps once to give 2, 3, 5; equal distances stay in list
        // order.
        for (size_t i = hits.size() - 1; i > 0 && hits[i - 1].distance > hits[i].distance; --i)
            std::swap(hits[i - 1], hits[i]);
    }
    return static_cast<int>(hits.size());
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) const {
    std::vector<RaycastHit> hits;
    RaycastAll(ray, hits, maxDistance, layerMask);
    return hits;
}

}  // namespace lp

#include "platform/engine/physics/physics.h"

#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/physics/collider.h"
#include "platform/engine/runtime.h"

namespace lp {

Physics& Physics::Get() { return Runtime::Current().Global<Physics>(); }

Physics::~Physics() {
    for (Collider* c : colliders_) {
        c->physics_ = nullptr;
        c->physicsIndex_ = UINT32_MAX;
    }
}

void Physics::Add(Collider* collider) {
    if (collider->physics_ == this) return;
    if (collider->physics_) collider->physics_->Remove(collider);
    collider->physics_ = this;
    collider->physicsIndex_ = static_cast<uint32_t>(colliders_.size());
    colliders_.push_back(collider);
}

// Swap with the last entry: O(1), and casts never run while the list changes.
void Physics::Remove(Collider* collider) {
    if (collider->physics_ != this) return;
    const uint32_t index = collider->physicsIndex_;
    Collider* last = colliders_.back();
    colliders_[index] = last;
    last->physicsIndex_ = index;
    colliders_.pop_back();
    collider->physics_ = nullptr;
    collider->physicsIndex_ = UINT32_MAX;
}

bool Physics::Candidate(const Collider* collider, int layerMask) const {
    const int layer = collider->gameObject()->layer;
    return layer >= 0 && layer < LayerMask::kLayerCount && (layerMask & (1 << layer)) != 0 &&
           !collider->isDestroying();
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) const {
    const Vector3 direction = ray.direction.normalized();
    if (direction == Vector3::zero || !(maxDistance >= 0.f)) return false;
    bool found = false;
    float nearest = maxDistance;
    RaycastHit candidate;
    for (const Collider* c : colliders_) {
        if (!Candidate(c, layerMask)) continue;
        // Passing the nearest distance so far prunes every farther shape.
        if (c->CastUnit(ray.origin, direction, nearest, candidate) && (!found || candidate.distance < nearest)) {
            hit = candidate;
            nearest = candidate.distance;
            found = true;
        }
    }
    return found;
}

int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, int layerMask) const {
    hits.clear();
    const Vector3 direction = ray.direction.normalized();
    if (direction == Vector3::zero || !(maxDistance >= 0.f)) return 0;
    RaycastHit candidate;
    for (const Collider* c : colliders_) {
        if (!Candidate(c, layerMask) || !c->CastUnit(ray.origin, direction, maxDistance, candidate)) continue;
        // Insertion keeps the order stable without the scratch buffer a stable sort would take.
        hits.push_back(candidate);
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

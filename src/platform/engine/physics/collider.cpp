#include "platform/engine/physics/collider.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/registry.h"

namespace lp {

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

Collider::~Collider() {
    if (physics_) physics_->Remove(this);
}

void Collider::OnEnable() { Physics::Get().Add(this); }
void Collider::OnDisable() {
    if (physics_) physics_->Remove(this);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    const Vector3 direction = ray.direction.normalized();
    if (direction == Vector3::zero || !(maxDistance >= 0.f)) return false;
    return CastUnit(ray.origin, direction, maxDistance, hit);
}

bool Collider::CastUnit(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit) const {
    const Pose& pose = CurrentPose();
    if (!pose.invertible) return false;
    if (!CastShape(pose, origin, direction, maxDistance, hit)) return false;
    hit.collider = const_cast<Collider*>(this);
    return true;
}

// Transforms carry no change flags, so the cached pose is checked against a copy of the local
// values of every transform up to the root: a few compares instead of a matrix inverse per cast.
const Collider::Pose& Collider::CurrentPose() const {
    size_t depth = 0;
    bool same = true;
    for (const Transform* t = transform(); t; t = t->parent(), ++depth) {
        if (depth >= chain_.size()) {
            same = false;
            break;
        }
        const Link& link = chain_[depth];
        if (link.transform != t || link.position != t->localPosition || link.rotation != t->localRotation ||
            link.scale != t->localScale) {
            same = false;
            break;
        }
    }
    if (same && depth == chain_.size()) return pose_;

    chain_.clear();
    for (const Transform* t = transform(); t; t = t->parent())
        chain_.push_back({t, t->localPosition, t->localRotation, t->localScale});
    pose_.localToWorld = transform()->localToWorldMatrix();
    pose_.worldToLocal = pose_.localToWorld.inverse();
    pose_.lossyScale = transform()->lossyScale();
    pose_.invertible = pose_.worldToLocal != Matrix4x4::zero;
    return pose_;
}

namespace {

// Unit normal in world space of a local-space face normal: the inverse transpose keeps it
// perpendicular to the face under non-uniform scale.
Vector3 WorldNormal(const Matrix4x4& worldToLocal, int axis, float sign) {
    const Vector3 n{worldToLocal(axis, 0), worldToLocal(axis, 1), worldToLocal(axis, 2)};
    return n.normalized() * sign;
}

float Axis(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

}  // namespace

// Slab test in the box's local space. The local direction is not renormalised, so the ray
// parameter there is the world distance.
bool BoxCollider::CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                            RaycastHit& hit) const {
    const Vector3 o = pose.worldToLocal.MultiplyPoint3x4(origin);
    const Vector3 d = pose.worldToLocal.MultiplyVector(direction);
    float tEnter = -Mathf::Infinity, tExit = Mathf::Infinity;
    int enterAxis = -1, exitAxis = -1;
    float enterSign = 0.f, exitSign = 0.f;
    for (int axis = 0; axis < 3; ++axis) {
        const float half = std::fabs(Axis(size, axis)) * 0.5f;
        const float lo = Axis(center, axis) - half, hi = Axis(center, axis) + half;
        const float oa = Axis(o, axis), da = Axis(d, axis);
        if (std::fabs(da) < 1e-12f) {
            if (oa < lo || oa > hi) return false;
            continue;
        }
        const float tLo = (lo - oa) / da, tHi = (hi - oa) / da;
        // Entering through the low face means its outward normal is -axis.
        const bool lowFirst = tLo < tHi;
        const float tNear = lowFirst ? tLo : tHi, tFar = lowFirst ? tHi : tLo;
        if (tNear > tEnter) tEnter = tNear, enterAxis = axis, enterSign = lowFirst ? -1.f : 1.f;
        if (tFar < tExit) tExit = tFar, exitAxis = axis, exitSign = lowFirst ? 1.f : -1.f;
        if (tEnter > tExit) return false;
    }
    if (tExit < 0.f || enterAxis < 0) return false;
    const bool inside = tEnter < 0.f;
    const float t = inside ? tExit : tEnter;
    if (t > maxDistance) return false;
    hit.distance = t;
    hit.point = origin + direction * t;
    hit.normal = inside ? WorldNormal(pose.worldToLocal, exitAxis, -exitSign)
                        : WorldNormal(pose.worldToLocal, enterAxis, enterSign);
    return true;
}

bool SphereCollider::CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                               RaycastHit& hit) const {
    const Vector3& s = pose.lossyScale;
    const float r = std::fabs(radius) * Mathf::Max(std::fabs(s.x), Mathf::Max(std::fabs(s.y), std::fabs(s.z)));
    if (!(r > 0.f)) return false;
    const Vector3 c = pose.localToWorld.MultiplyPoint3x4(center);
    const Vector3 oc = origin - c;
    const float b = Vector3::Dot(oc, direction);
    const float k = Vector3::Dot(oc, oc) - r * r;
    const bool inside = k <= 0.f;
    if (!inside && b > 0.f) return false;  // outside and heading away
    const float disc = b * b - k;
    if (disc < 0.f) return false;
    const float root = std::sqrt(disc);
    const float t = inside ? -b + root : Mathf::Max(-b - root, 0.f);
    if (t > maxDistance) return false;
    hit.distance = t;
    hit.point = origin + direction * t;
    const Vector3 outward = (hit.point - c) / r;
    hit.normal = (inside ? -outward : outward).normalized();
    return true;
}

namespace {
[[maybe_unused]] const auto colliderRegistration = Register<Collider>("Collider").Field("center", &Collider::center);
[[maybe_unused]] const auto boxRegistration =
    Register<BoxCollider>("BoxCollider").Base<Collider>().Field("size", &BoxCollider::size);
[[maybe_unused]] const auto sphereRegistration =
    Register<SphereCollider>("SphereCollider").Base<Collider>().Field("radius", &SphereCollider::radius);
}  // namespace

}  // namespace lp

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

// Made again only when a transform up the chain changed: a few compares instead of a matrix
// inverse per cast.
const Collider::Pose& Collider::CurrentPose() const {
    if (chain_.Holds()) return pose_;
    chain_.Take(transform());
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

}  // namespace

// Slab test in the box's local space. The local direction is not renormalised, so the ray
// parameter there is the world distance.
bool BoxCollider::CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                            RaycastHit& hit) const {
    const Vector3 lo = pose.worldToLocal.MultiplyPoint3x4(origin) - center;
    const Vector3 ld = pose.worldToLocal.MultiplyVector(direction);
    const float o[3] = {lo.x, lo.y, lo.z};
    const float d[3] = {ld.x, ld.y, ld.z};
    const float half[3] = {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
    float tEnter = -Mathf::Infinity, tExit = Mathf::Infinity;
    int enterAxis = -1, exitAxis = -1;
    float enterSign = 0.f, exitSign = 0.f;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-12f) {
            if (o[axis] < -half[axis] || o[axis] > half[axis]) return false;
            continue;
        }
        const float inverse = 1.f / d[axis];
        // Heading up the axis, the ray enters through the low face, whose outward normal is -axis.
        const float sign = inverse > 0.f ? -1.f : 1.f;
        const float tNear = (sign * half[axis] - o[axis]) * inverse;
        const float tFar = (-sign * half[axis] - o[axis]) * inverse;
        if (tNear > tEnter) tEnter = tNear, enterAxis = axis, enterSign = sign;
        if (tFar < tExit) tExit = tFar, exitAxis = axis, exitSign = -sign;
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

void BoxCollider::WorldBounds(Vector3& worldCenter, float& worldRadius) const {
    const Pose& pose = CurrentPose();
    worldCenter = pose.localToWorld.MultiplyPoint3x4(center);
    if (!pose.invertible) {
        worldRadius = -1.f;
        return;
    }
    // The farthest corner: corners pair up through the centre, so four sign choices cover all.
    const Vector3 x = pose.localToWorld.MultiplyVector({std::fabs(size.x) * 0.5f, 0.f, 0.f});
    const Vector3 y = pose.localToWorld.MultiplyVector({0.f, std::fabs(size.y) * 0.5f, 0.f});
    const Vector3 z = pose.localToWorld.MultiplyVector({0.f, 0.f, std::fabs(size.z) * 0.5f});
    float farthest = 0.f;
    for (const float sy : {-1.f, 1.f})
        for (const float sz : {-1.f, 1.f}) farthest = Mathf::Max(farthest, (x + y * sy + z * sz).sqrMagnitude());
    worldRadius = std::sqrt(farthest);
}

void SphereCollider::WorldBounds(Vector3& worldCenter, float& worldRadius) const {
    const Pose& pose = CurrentPose();
    const Vector3& s = pose.lossyScale;
    worldCenter = pose.localToWorld.MultiplyPoint3x4(center);
    worldRadius = pose.invertible ? std::fabs(radius) * Mathf::Max(std::fabs(s.x), Mathf::Max(std::fabs(s.y), std::fabs(s.z)))
                                  : -1.f;
}

// Measured from the ray rather than by the textbook quadratic, whose |oc|^2 - r^2 loses the
// answer to rounding far from the origin (a ray passing 0.0004 outside a sphere 86 away hit it).
bool SphereCollider::CastShape(const Pose& pose, const Vector3& origin, const Vector3& direction, float maxDistance,
                               RaycastHit& hit) const {
    const Vector3& s = pose.lossyScale;
    const float r = std::fabs(radius) * Mathf::Max(std::fabs(s.x), Mathf::Max(std::fabs(s.y), std::fabs(s.z)));
    if (!(r > 0.f)) return false;
    const Vector3 c = pose.localToWorld.MultiplyPoint3x4(center);
    const Vector3 toCenter = c - origin;
    const float along = Vector3::Dot(toCenter, direction);
    const float halfChord2 = r * r - (toCenter - direction * along).sqrMagnitude();
    if (halfChord2 < 0.f) return false;
    const bool inside = toCenter.sqrMagnitude() <= r * r;
    if (!inside && along < 0.f) return false;  // outside and behind the origin
    const float halfChord = std::sqrt(halfChord2);
    const float t = inside ? along + halfChord : Mathf::Max(along - halfChord, 0.f);
    if (t > maxDistance) return false;
    hit.distance = t;
    hit.point = origin + direction * t;
    const Vector3 outward = (hit.point - c) / r;
    hit.normal = (inside ? -outward : outward).normalized();
    return true;
}

namespace {
[[maybe_unused]] const auto colliderRegistration =
    Register<Collider>("Collider")
        .About("A shape the gaze ray and ray casts hit; its object's layer is its layer")
        .Field("center", &Collider::center)
            .About("the shape's centre in the object's own space");
[[maybe_unused]] const auto boxRegistration =
    Register<BoxCollider>("BoxCollider")
        .About("A box the gaze can hit: what makes an item choosable")
        .Base<Collider>()
        .Field("size", &BoxCollider::size)
            .About("the box's size along the object's own axes, before the object's scale");
[[maybe_unused]] const auto sphereRegistration =
    Register<SphereCollider>("SphereCollider")
        .About("A ball the gaze can hit")
        .Base<Collider>()
        .Field("radius", &SphereCollider::radius)
            .About("the ball's radius, grown by the largest axis of the object's scale");
}  // namespace

}  // namespace lp

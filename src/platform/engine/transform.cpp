/*
 * Keeps each object's pose as local values and derives world values by walking the parent chain on
 * every call, with no cache to invalidate. World setters do the reverse: they convert the wanted
 * value into the parent's space and store it locally, so moving a parent carries its children
 * along. Translate, Rotate, RotateAround and LookAt are built on these getters and setters. The
 * end of the file registers the local values as named properties.
 */
#include "platform/engine/transform.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"

namespace lp {

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // IsChildOf also walks upwards from the new parent, so a descendant is refused; accepting one
    // would close a loop and the parent walks below would not end.
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    // The world values must be read before Reparent, as they depend on the old chain.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    gameObject()->Reparent(parent);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::one;
        // A world scale of 6 under a parent scale of 2 gives a local 3. On an axis where the
        // parent's scale is 0 no quotient exists, so the world value is stored as it is.
        auto divide = [](float a, float b) { return b != 0.f ? a / b : a; };
        localScale = {divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                      divide(worldScale.z, parentScale.z)};
    }
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : gameObject()->SceneRootsOrEmpty();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == this) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    // Roots have no parent list to reorder, so the call does nothing for them.
    if (!parent_) return;
    auto& siblings = parent_->children_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return;
    siblings.erase(it);
    // Clamped after the erase, when the list is one shorter: moving A to 5 in A, B, C leaves B, C,
    // clamps to 2 and gives B, C, A. SetAsLastSibling relies on this, since it passes the old
    // size.
    const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(siblings.size())));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(parent_ ? parent_->children_.size() : 0)); }

// Goes down one level per path part and takes the first child of that name, without going back to
// try a later namesake. An empty path returns this transform; a part with no match returns null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        const size_t cut = path.find('/');
        const std::string_view part = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
        const Transform* next = nullptr;
        for (Transform* child : at->children_)
            if (child->name() == part) {
                next = child;
                break;
            }
        at = next;
    }
    return const_cast<Transform*>(at);
}

Transform* Transform::root() {
    Transform* at = this;
    while (at->parent_) at = at->parent_;
    return at;
}

// A transform counts as a child of itself, because the walk starts at this.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* at = this; at; at = at->parent_)
        if (at == ancestor) return true;
    return false;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition) : localPosition;
}

void Transform::SetPosition(const Vector3& world) {
    localPosition = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(world) : world;
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation;
    // Each ancestor multiplies from the left, so the outermost rotation is applied last.
    for (const Transform* at = parent_; at; at = at->parent_) q = at->localRotation * q;
    return q;
}

void Transform::SetRotation(const Quaternion& world) {
    // World is parent * local, so local is the parent's inverse * world; the order matters.
    localRotation = parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    // A per-axis product that ignores rotation: local 2 under parent 3 gives 6. Under a rotated
    // parent with uneven scale it is only an approximation.
    for (const Transform* at = parent_; at; at = at->parent_) s = Vector3::Scale(s, at->localScale);
    return s;
}

void Transform::SetPositionAndRotation(const Vector3& world, const Quaternion& worldRotation) {
    // The order of the two calls is free, as each depends on the parent alone.
    SetPosition(world);
    SetRotation(worldRotation);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
    // Recurses up to the root, so the cost grows with depth.
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    // TransformDirection rotates without scaling, so a local delta keeps its length in world
    // units.
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
    // Multiplying from the left turns about the world axes, from the right about the object's own.
    const Quaternion r = Quaternion::Euler(eulerDegrees);
    if (worldSpace)
        SetRotation(r * rotation());
    else
        localRotation = localRotation * r;
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion r = Quaternion::AngleAxis(degrees, axis);
    // Turns the offset from the point: 180 degrees about y around (1,0,0) takes (3,0,0) to
    // (-1,0,0). The next line turns the object by the same amount.
    SetPosition(point + r * (position() - point));
    SetRotation(r * rotation());
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    const Vector3 dir = worldTarget - position();
    // Within about 1e-6 units of the target there is no usable direction, so the rotation stays as
    // it was.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

namespace {
// Initialising this reference performs the registration. The accessors use local values, and
// "euler" is converted to and from the quaternion, so angles may read back in another equivalent
// form.
const auto& registration = Register<Transform>("Transform")
    .About("Where an object is: position, rotation and scale, all relative to its parent; set by an object's "
           "\"transform\" key")
    .Property("position", [](const Transform& t) { return t.localPosition; },
              [](Transform& t, const Vector3& v) { t.localPosition = v; })
        .About("local position in scene units (on a page: metres from its centre, x to the right, y out of the page, z to "
               "its top)")
    .Property("euler", [](const Transform& t) { return t.localEulerAngles(); },
              [](Transform& t, const Vector3& v) { t.SetLocalEulerAngles(v); })
        .About("local rotation in degrees, applied z first, then x, then y")
    .Property("scale", [](const Transform& t) { return t.localScale; },
              [](Transform& t, const Vector3& v) { t.localScale = v; })
        .About("local scale along each axis; children are scaled with it");
}  // namespace

}  // namespace lp

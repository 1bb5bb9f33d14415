#pragma once
// Transform: local position, rotation and scale under an optional parent. Every scene object
// has exactly one, as its first component. World values are derived from the parent chain.
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math/math.h"

namespace lp {

class Transform : public Component {
public:
    Vector3 localPosition;
    Quaternion localRotation = Quaternion::identity;
    Vector3 localScale = Vector3::one;

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays (the default), else keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    // Finds a descendant by a "/"-separated path of names, e.g. "Panel/Video".
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform* ancestor) const;

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& euler) { SetRotation(Quaternion::Euler(euler)); }
    Vector3 localEulerAngles() const { return localRotation.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& euler) { localRotation = Quaternion::Euler(euler); }
    Vector3 lossyScale() const;
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(const Vector3& local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(const Vector3& world) const { return worldToLocalMatrix().MultiplyPoint3x4(world); }
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return Quaternion::Inverse(rotation()) * world; }

    void Translate(const Vector3& delta, bool worldSpace = false);
    // Euler rotation in degrees, in local space unless worldSpace.
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3::up);

private:
    friend class Runtime;
    friend class GameObject;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace lp

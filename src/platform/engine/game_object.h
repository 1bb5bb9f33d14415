#pragma once
// GameObject: a scene object with a name, a tag, a layer (0-31), an active-self flag, a
// transform (its first component) and an ordered list of components.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/transform.h"

namespace lp {

struct Scene;
struct TypeInfo;

class GameObject final : public Object {
public:
    std::string name;
    std::string tag;
    int layer = 0;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    template <class T, class... Args> T* AddComponent(Args&&... args);
    Component* AddComponent(const TypeInfo& type);

    const std::vector<Component*>& components() const { return components_; }
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    // Depth first, this object included. Inactive objects only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then its parent chain, nearest first.
    template <class T> T* GetComponentInParent() const;

    Component* GetComponent(const TypeInfo& type) const;
    std::vector<Component*> GetComponents(const TypeInfo& type) const;

    // Path from its scene root, "Root/Child/Leaf".
    std::string Path() const;

    // Creates an empty active object at the root of the active scene.
    static GameObject* Create(std::string name = "GameObject");
    // An active object by name (or "/"-path from a root) in the loaded scenes.
    static GameObject* Find(std::string_view nameOrPath);

private:
    friend class Runtime;
    friend class Transform;
    void Reparent(Transform* parent);
    const std::vector<Transform*>& SceneRootsOrEmpty() const;
    void AttachComponent(Component* component, const TypeInfo* type, uint8_t hooks);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool deactivating_ = false;  // flipped to inactive; OnDisable still to run
    std::vector<Component*> components_;
};

// ---- template implementations -------------------------------------------------------------

namespace detail {
template <class Visit>
bool VisitDepthFirst(const GameObject* object, bool includeInactive, Visit&& visit) {
    if (!includeInactive && !object->activeInHierarchy()) return false;
    if (visit(object)) return true;
    for (Transform* child : object->transform()->children())
        if (VisitDepthFirst(child->gameObject(), includeInactive, visit)) return true;
    return false;
}
}  // namespace detail

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    auto* component = new T(std::forward<Args>(args)...);
    AttachComponent(component, nullptr, HookMaskOf<T>());
    return component;
}

template <class T>
T* GameObject::GetComponent() const {
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    detail::VisitDepthFirst(this, includeInactive, [&](const GameObject* o) { return (found = o->GetComponent<T>()); });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    detail::VisitDepthFirst(this, includeInactive, [&](const GameObject* o) {
        for (T* t : o->GetComponents<T>()) out.push_back(t);
        return false;
    });
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* at = transform_; at; at = at->parent())
        if (T* t = at->gameObject()->GetComponent<T>()) return t;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool i) const { return gameObject_->GetComponentInChildren<T>(i); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }
template <class T> std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool i) const {
    return gameObject_->GetComponentsInChildren<T>(i);
}

}  // namespace lp

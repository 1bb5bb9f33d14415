/*
 * Handles an object's activity, its place in the hierarchy and the lookup of objects and
 * components, handing lifecycle work to the current Runtime. SetActive and Reparent follow one
 * pattern: change the object's own state, work out whether it should be active in the hierarchy,
 * and call PropagateActive only if that differs from activeInHierarchy_. An object whose scene_ is
 * null is staged, and both methods leave its activation for later.
 */
#include "platform/engine/game_object.h"

#include <algorithm>

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!scene_) return;  // staged: activation waits for the scene
    // A root counts as having an active parent. An object switched on under an inactive parent
    // gets should = false, so nothing is propagated.
    const bool parentActive = !transform_->parent() || transform_->parent()->gameObject()->activeInHierarchy_;
    const bool should = active && parentActive;
    if (should != activeInHierarchy_) Runtime::Current().PropagateActive(*this, should);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    Component* component = type.create();
    AttachComponent(component, &type, type.hooks);
    return component;
}

void GameObject::AttachComponent(Component* component, const TypeInfo* type, uint8_t hooks) {
    Runtime::Current().AddComponent(*this, component, type, hooks);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (Component* c : components_)
        if (type.isInstance(c)) return c;
    return nullptr;
}

std::vector<Component*> GameObject::GetComponents(const TypeInfo& type) const {
    std::vector<Component*> out;
    for (Component* c : components_)
        if (type.isInstance(c)) out.push_back(c);
    return out;
}

std::string GameObject::Path() const {
    std::string path = name;
    // Each ancestor's name goes in front: "Leaf" becomes "Child/Leaf", then "Root/Child/Leaf".
    for (const Transform* at = transform_->parent(); at; at = at->parent()) path = at->name() + "/" + path;
    return path;
}

GameObject* GameObject::Create(std::string objectName) { return Runtime::Current().CreateGameObject(std::move(objectName)); }

GameObject* GameObject::Find(std::string_view nameOrPath) {
    GameObject* found = nullptr;
    Runtime& runtime = Runtime::Current();
    if (nameOrPath.find('/') != std::string_view::npos) {
        const bool absolute = nameOrPath.starts_with('/');
        if (absolute) nameOrPath.remove_prefix(1);
        const size_t cut = nameOrPath.find('/');
        const std::string_view rootName = nameOrPath.substr(0, cut);
        runtime.ForEachRoot([&](GameObject* root) {
            if (found || root->name != rootName) return;
            // For "Root/Child/Leaf" cut is 4, so a root named "Root" is asked for "Child/Leaf".
            // found is set only for an active match, so later roots of the same name still get a
            // try.
            Transform* t = root->transform()->Find(nameOrPath.substr(cut + 1));
            if (t && t->gameObject()->activeInHierarchy()) found = t->gameObject();
        });
        return found;
    }
    runtime.ForEachRoot([&](GameObject* root) {
        if (found) return;
        // Passing false skips an inactive object with its whole subtree; returning true ends the
        // walk at the first match.
        detail::VisitDepthFirst(root, false, [&](const GameObject* o) {
            if (o->name == nameOrPath) found = const_cast<GameObject*>(o);
            return found != nullptr;
        });
    });
    return found;
}

void GameObject::Reparent(Transform* parent) {
    // A staged object without a parent is in neither list, so there is nothing to remove.
    if (Transform* old = transform_->parent_)
        std::erase(old->children_, transform_);
    else if (scene_)
        std::erase(scene_->roots, transform_);
    transform_->parent_ = parent;
    Runtime& runtime = Runtime::Current();
    if (parent) {
        parent->children_.push_back(transform_);
        // The subtree follows the new parent's scene. With a null parent the object keeps its
        // scene and becomes one of its roots.
        Scene* parentScene = parent->gameObject()->scene_;
        if (parentScene != scene_) runtime.SetSceneRecursive(*this, parentScene);
    } else if (scene_) {
        scene_->roots.push_back(transform_);
    }
    if (!scene_) return;
    // Worked out once the links are in place, so that propagation runs on the new hierarchy.
    const bool should = activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    if (should != activeInHierarchy_) runtime.PropagateActive(*this, should);
}

const std::vector<Transform*>& GameObject::SceneRootsOrEmpty() const {
    // One shared empty list, so the returned reference stays valid for an object without a scene.
    static const std::vector<Transform*> none;
    return scene_ ? scene_->roots : none;
}

namespace {
[[maybe_unused]] const auto registration = Register<GameObject>("GameObject")
    .About("An object of a scene: its keys name, active, tag, layer (0 to 31), transform, components and children; "
           "\"component\": \"GameObject\" in a call calls the object itself (SetActive)")
    .Op("SetActive", &GameObject::SetActive)
    .StateProperty("activeSelf", [](const GameObject& o) { return o.activeSelf(); })
    .StateProperty("activeInHierarchy", [](const GameObject& o) { return o.activeInHierarchy(); });
}  // namespace

}  // namespace lp

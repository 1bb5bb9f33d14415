#pragma once
// Component: behaviour attached to a scene object. The runtime calls the lifecycle hooks:
//   Awake       once, when the object is first active in hierarchy
//   OnEnable    after Awake and at each later activation or enabling
//   Start       once, before the component's first Update
//   Update / LateUpdate / FixedUpdate   every frame while enabled and active in hierarchy
//   OnDisable   at each deactivation or disabling, and before destruction
//   OnDestroy   at destruction, only if Awake ran
// A component of an inactive object exists, can be found and called before its Awake.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace lp {

class GameObject;
class Transform;
class Routine;
struct RoutineHandle;
struct TypeInfo;

// Which per-frame hooks a component type overrides, so the frame skips the ones it does not.
enum HookBits : uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookFixedUpdate = 4 };

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const TypeInfo* typeInfo() const { return type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    bool CompareTag(const std::string& tag) const;

    // Routines owned by this component: they end when it is destroyed or its object is
    // deactivated (not when it is only disabled).
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnParticleCollision(GameObject* /*other*/) {}

private:
    friend class Runtime;
    friend class GameObject;
    void UpdateRunnable();

    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledState_ = false;  // OnEnable ran and OnDisable has not yet
    bool runnable_ = false;      // enabled, started, active in hierarchy, not being destroyed
    uint8_t hooks_ = 0;
    int64_t joinFrame_ = 0;  // first frame whose Start phase may start it
    // Positions in the runtime's phase lists, so removal is O(1).
    uint32_t updateIndex_ = UINT32_MAX, lateIndex_ = UINT32_MAX, fixedIndex_ = UINT32_MAX, allIndex_ = UINT32_MAX,
             startIndex_ = UINT32_MAX;
};

// Detects at compile time which per-frame hooks T overrides.
template <class T>
constexpr uint8_t HookMaskOf() {
    uint8_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) mask |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) mask |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) mask |= kHookFixedUpdate;
    return mask;
}

}  // namespace lp

#pragma once
// IGazeInteraction: what every gaze target answers to (buttons, triggers, the reticle's own
// show/hide areas). GazeTarget holds one by identity: the component that implements it plus the
// interface, so a target whose object was destroyed reads as none instead of dangling.
#include <cstddef>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace lp {

class IGazeInteraction {
public:
    virtual bool IsTriggered() const = 0;
    virtual void SetIsTriggered(bool triggered) = 0;
    virtual void Hovering() = 0;
    virtual void EndHovering() = 0;
    virtual void Clicked() = 0;

protected:
    virtual ~IGazeInteraction() = default;
};

class GazeTarget {
public:
    GazeTarget() = default;
    GazeTarget(std::nullptr_t) {}
    // A target that is not a component has no lifetime to follow: it reads as none.
    GazeTarget(IGazeInteraction* target)
        : component_(dynamic_cast<Component*>(target)), target_(component_.set() ? target : nullptr) {}

    // Null once the component is destroyed.
    IGazeInteraction* get() const { return component_.alive() ? target_ : nullptr; }
    Component* component() const { return component_.get(); }
    const Ref<Component>& ref() const { return component_; }
    IGazeInteraction* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    // The same live component; every none (never set or destroyed) equals every other none.
    friend bool operator==(const GazeTarget& a, const GazeTarget& b) {
        const bool aLive = a.component_.alive(), bLive = b.component_.alive();
        if (!aLive || !bLive) return aLive == bLive;
        return a.component_ == b.component_;
    }

private:
    Ref<Component> component_;
    IGazeInteraction* target_ = nullptr;
};

// The first component on `object` that implements IGazeInteraction, or none. Allocates nothing.
inline GazeTarget GazeTargetOf(const GameObject* object) {
    if (!object) return {};
    for (Component* component : object->components())
        if (auto* target = dynamic_cast<IGazeInteraction*>(component)) return GazeTarget(target);
    return {};
}

}  // namespace lp

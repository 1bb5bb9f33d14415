#pragma once
// SingleInstance<T>: the one live T of a runtime, for components a game holds one of (a fade,
// a progress keeper). The first to wake claims it; another that wakes while it lives has its
// object destroyed. Its holder gives it up when destroyed.
//   void Awake() override { if (!SingleInstance<Fader>::Claim(this)) return; … }
//   void OnDestroy() override { SingleInstance<Fader>::Release(this); }
#include "platform/engine/global.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace lp {

template <class T>
class SingleInstance {
public:
    // The live instance; null when none lives or there is no runtime.
    static T* Get() {
        const Slot* slot = GlobalOrNull<Slot>();
        return slot ? slot->instance.get() : nullptr;
    }
    // True when `self` holds it now; false when another does (and `self`'s object is going).
    static bool Claim(T* self) {
        Ref<T>& instance = Global<Slot>().instance;
        if (instance.alive() && instance.get() != self) {
            Object::Destroy(self->gameObject());
            return false;
        }
        instance = Ref<T>(self);
        return true;
    }
    // `self` holds it from now on, whoever held it before (the newest screen wins).
    static void Take(T* self) { Global<Slot>().instance = Ref<T>(self); }
    static void Release(const T* self) {
        if (Slot* slot = GlobalOrNull<Slot>(); slot && slot->instance.raw() == self) slot->instance.reset();
    }

private:
    struct Slot {
        Ref<T> instance;
    };
};

}  // namespace lp

#pragma once
// Ref<T>: a generation-checked reference to a runtime object. Copying and comparing are cheap;
// alive() is one table look-up. A destroyed target counts as none (!alive()); "remembered but
// destroyed" is set() && !alive().
#include <cstddef>
#include <type_traits>

#include "platform/engine/object.h"

namespace lp {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) {
            slot_ = target->slot();
            gen_ = target->generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.raw()), slot_(other.slotIndex()), gen_(other.slotGeneration()) {}

    // Ever pointed at something (even if it has been destroyed since).
    bool set() const { return ptr_ != nullptr; }
    bool alive() const {
        const auto* slots = detail::currentSlots;
        return ptr_ && slots && slot_ < slots->size() && (*slots)[slot_].generation == gen_;
    }
    T* get() const { return alive() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return alive(); }
    void reset() { *this = Ref(); }

    // Identity comparison: two refs are equal when they name the same object incarnation.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(ptr_) == static_cast<const void*>(other.raw()) &&
               gen_ == other.slotGeneration();
    }
    bool operator==(std::nullptr_t) const { return !alive(); }

    T* raw() const { return ptr_; }  // unchecked; for the runtime and for ref conversions
    uint32_t slotIndex() const { return slot_; }
    uint32_t slotGeneration() const { return gen_; }

private:
    T* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.get()));
}

}  // namespace lp

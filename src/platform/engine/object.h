#pragma once
// Base of everything the runtime owns (scene objects and components). Each object sits in a
// slot of the runtime's table; each object gets a generation of its own, which the slot holds
// while the object lives: that is how a Ref<T> tells a live target from a stale one.
#include <cstdint>
#include <string>
#include <vector>

namespace lp {

class Runtime;
class Object;

namespace detail {
// A free slot's generation; a live object's is unique in the process (a Ref of 0 never matches).
inline constexpr uint32_t kFreeGeneration = 0;
struct Slot {
    Object* object = nullptr;
    uint32_t generation = kFreeGeneration;
};
// The slot table of the one runtime of this process (null when there is none).
inline std::vector<Slot>* currentSlots = nullptr;
}  // namespace detail

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }
    // True from Destroy() until the object is freed at the end of the frame.
    bool isDestroying() const { return destroying_; }

    // Deferred: the object goes at the end of the current frame.
    static void Destroy(Object* object);
    static void Destroy(Object& object) { Destroy(&object); }

private:
    friend class Runtime;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;

protected:
    bool destroying_ = false;
};

}  // namespace lp

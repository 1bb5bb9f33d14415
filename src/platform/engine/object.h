#pragma once
// Base of everything the runtime owns (scene objects and components). Each object sits in a
// slot of the runtime's table; a slot's generation changes when its object is freed, which is
// how a Ref<T> tells a live target from a stale one.
#include <cstdint>
#include <string>
#include <vector>

namespace lp {

class Runtime;
class Object;

namespace detail {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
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

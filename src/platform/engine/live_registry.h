#pragma once
// LiveRegistry<T>: the live components of one kind of a runtime, advanced together at one place
// of the frame (a phase, at its HookOrder). A component joins when it wakes and leaves when it
// is destroyed; the walk sees the list as it was when it began (see LiveComponents). A member
// provides `void Advance(double dt)` and a `registry_` pointer the registry clears when it goes
// first; an exception from one member is logged and the others go on.
#include <cstddef>
#include <exception>
#include <string>

#include "platform/engine/current.h"
#include "platform/engine/live_components.h"
#include "platform/engine/phase.h"
#include "platform/engine/ref.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"

namespace lp {

template <class T>
class LiveRegistry {
public:
    // Names a member in the error line of a failed advance ("VideoPlayer \"Intro\""); null: it
    // was destroyed by the failing call.
    using Describe = std::string (*)(const T* member);

    LiveRegistry(Phase phase, HookOrder order, Describe describe) : describe_(describe) {
        AddPhaseHook(phase, order, [this] { AdvanceAll(CurrentTime().deltaTime); });
    }
    ~LiveRegistry() {
        members_.ForEach([](T* member) { member->registry_ = nullptr; });
    }
    LiveRegistry(const LiveRegistry&) = delete;
    LiveRegistry& operator=(const LiveRegistry&) = delete;

    // Every enabled member moves on by `dt`, in the order they woke.
    void AdvanceAll(double dt) {
        members_.Walk([this, dt](T* member) {
            const Ref<T> alive(member);  // a handler may destroy it
            try {
                member->Advance(dt);
            } catch (const std::exception& e) {
                LogError("Exception in " + describe_(alive.get()) + ": " + e.what());
            }
        });
    }
    size_t size() const { return members_.size(); }

    void Add(T* member) { members_.Add(member); }
    void Remove(T* member) { members_.Remove(member); }

private:
    LiveComponents<T> members_;
    Describe describe_;
};

}  // namespace lp

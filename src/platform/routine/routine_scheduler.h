#pragma once
// RoutineScheduler: keeps every running routine of the runtime, in start order — the shared
// scheduler's own (with a numbered layer) and the components' (which end when their component
// is destroyed or their object is deactivated, not when the component is only disabled).
//
// Stopping is safe from anywhere: a routine stopped from inside itself finishes its current
// step and ends at its next wait; a routine started after a stop in the same call chain is not
// touched by it. A routine that throws is ended and logged; the frame goes on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class Runtime;

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The scheduler of the current runtime.
    static RoutineScheduler& Get();

    // The shared scheduler's routines.
    RoutineHandle Run(Routine routine, int layer = 0);
    void StopLayer(int layer);
    void StopAll();  // every shared routine; components' own routines are theirs to stop

    // Any routine.
    bool IsRunning(RoutineHandle handle) const;
    void Stop(RoutineHandle handle);
    size_t runningCount() const { return running_; }

    // A component's routines.
    RoutineHandle StartOwned(Component& owner, Routine routine);
    void StopOwned(const Component& owner);
    bool IsOwnedBy(RoutineHandle handle, const Component& owner) const;

    // Frame phases.
    void ResumeFrame();
    void ResumeEndOfFrame();

    // Optional trace of starts and ends ("routines" in a scenario's trace option).
    std::function<void(const std::string&)> trace;

private:
    friend struct Routine::NestedAwaiter;
    struct Entry {
        Routine::Handle coroutine;
        uint64_t id = 0;
        Ref<Component> owner;  // set for a component's routine
        bool owned = false;
        int layer = 0;
        bool running = false;  // on the call stack right now
        bool stopping = false; // stopped while running: ends at its next wait
        bool done = false;
    };

    RoutineHandle Start(Routine routine, Ref<Component> owner, bool owned, int layer);
    void Resume(size_t index);
    void Ended(size_t index);
    void Finish(size_t index, const char* how);
    void StopAt(size_t index);
    bool Ready(const WaitState& wait) const;
    Entry* Find(uint64_t id);
    const Entry* Find(uint64_t id) const;
    size_t IndexOf(uint64_t id) const;
    void Compact();
    void ReadClock();

    Runtime& runtime_;
    std::vector<Entry> entries_;  // ascending ids: start order
    size_t running_ = 0;
    size_t owned_ = 0;
    bool dirty_ = false;
    int depth_ = 0;  // resume passes on the stack; compaction waits for the outermost
    uint64_t nextId_ = 0;
    ScopedConnection<GameObject*> deactivated_;
    ScopedConnection<Component*> destroyed_;
};

}  // namespace lp

/*
 * Runs coroutines as entries of one vector, kept in ascending id order. Start takes over the
 * coroutine frame, adds an entry and resumes it up to its first wait; after that the two phase
 * hooks read the wait recorded in each promise and resume what is ready. Finish destroys the frame
 * but merely marks the entry done, so indexes held by passes further up the stack stay valid, and
 * Compact erases such entries once no pass is running. Waits take their start from a shared clock,
 * so ReadClock has to run before routines are resumed.
 */
#include "platform/routine/routine_scheduler.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace lp {

bool WaitRoutine::await_ready() const noexcept { return !RoutineScheduler::Get().IsRunning(routine); }

bool Routine::NestedAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    RoutineScheduler& scheduler = RoutineScheduler::Get();
    const RoutineScheduler::Entry* parent = scheduler.Find(h.promise().id);
    // The child becomes an entry of its own with the parent's owner or layer, so StopOwned or
    // StopLayer reaches both. The parent pointer must not be used after this statement, because
    // starting the child can grow the vector.
    started = parent && parent->owned ? scheduler.StartOwned(*parent->owner.get(), std::move(child))
                                      : scheduler.Run(std::move(child), parent ? parent->layer : 0);
    if (!scheduler.IsRunning(started)) return false;  // ended at once: carry on without waiting
    detail::BeginWait(h, WaitKind::Routine).routine = started.id;
    return true;
}

RoutineScheduler::RoutineScheduler() : runtime_(Runtime::Current()) {
    Runtime& runtime = runtime_;
    runtime.AddPhaseHook(Phase::Routines, HookOrder::Routines, [this] { ResumeFrame(); });
    runtime.AddPhaseHook(Phase::EndOfFrame, HookOrder::EndOfFrameWaits, [this] { ResumeEndOfFrame(); });
    // Stopping inside these loops is fine because StopAt marks entries and erases none, so the
    // index keeps its meaning.
    deactivated_ = ScopedConnection<GameObject*>(runtime.objectDeactivated, [this](GameObject* object) {
        if (owned_ == 0) return;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].owned && !entries_[i].done) {
                Component* owner = entries_[i].owner.get();
                if (!owner || owner->gameObject() == object) StopAt(i);
            }
    });
    destroyed_ = ScopedConnection<Component*>(runtime.componentDestroyed, [this](Component* component) {
        if (owned_ == 0) return;
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].owned && !entries_[i].done && entries_[i].owner.raw() == component) StopAt(i);
    });
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (!e.done && e.coroutine) e.coroutine.destroy();
    // The frames above are destroyed without Finish, which normally lowers this global count, so
    // it is reset here for the next scheduler.
    detail::endOfFrameWaiters = 0;
}

RoutineScheduler& RoutineScheduler::Get() { return Global<RoutineScheduler>(); }

RoutineHandle RoutineScheduler::Run(Routine routine, int layer) { return Start(std::move(routine), {}, false, layer); }

RoutineHandle RoutineScheduler::StartOwned(Component& owner, Routine routine) {
    // On refusal the routine parameter is destroyed with its frame, of which no statement has run,
    // and the caller gets the empty handle.
    if (!owner.gameObject()->activeInHierarchy()) {
        LogWarning("A routine cannot start on \"" + owner.name() + "\": the object is inactive");
        return {};
    }
    return Start(std::move(routine), Ref<Component>(&owner), true, 0);
}

RoutineHandle RoutineScheduler::Start(Routine routine, Ref<Component> owner, bool owned, int layer) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    // Ids start at 1, leaving 0 for the empty handle, and they ascend, so push_back keeps the
    // vector sorted for IndexOf.
    const uint64_t id = ++nextId_;
    h.promise().id = id;
    Entry entry;
    entry.coroutine = h;
    entry.id = id;
    entry.owner = owner;
    entry.owned = owned;
    entry.layer = layer;
    entries_.push_back(entry);
    ++running_;
    if (owned) ++owned_;
    if (trace) trace("routine " + std::to_string(id) + " started" + (owned ? " on " + owner->name() : " in layer " + std::to_string(layer)));
    // A start can come between passes, when the clock is stale. A NextFrame wait begun here in
    // frame 12 must record 12, so that it resumes in frame 13.
    ReadClock();
    ++depth_;
    Resume(entries_.size() - 1);  // synchronously up to its first wait
    --depth_;
    // An outer pass still holds indexes into the vector, so only the outermost level may compact.
    // A routine that has already ended is erased here, and its handle then finds no entry.
    if (depth_ == 0) Compact();
    return {id};
}

void RoutineScheduler::Resume(size_t index) {
    Routine::Handle h = entries_[index].coroutine;
    entries_[index].running = true;
    h.resume();
    // The vector may have grown while it ran: use the index, never a reference kept across.
    Entry& e = entries_[index];
    e.running = false;
    if (h.done() || e.stopping) Ended(index);  // an exception also ends at the final suspend
}

// The exception is stored in the promise, so it has to be logged before Finish destroys the frame.
void RoutineScheduler::Ended(size_t index) {
    Routine::Handle h = entries_[index].coroutine;
    if (h.promise().error) {
        const std::string id = std::to_string(entries_[index].id);
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& ex) {
            LogError("Exception in routine " + id + ": " + ex.what());
        } catch (...) {
            LogError("Exception in routine " + id);
        }
        Finish(index, "ended by an exception");
    } else {
        Finish(index, h.done() ? "ended" : "stopped");
    }
}

void RoutineScheduler::Finish(size_t index, const char* how) {
    Entry& e = entries_[index];
    if (e.done) return;
    e.done = true;
    // Covers a routine stopped while it waits for the end of the frame. One resumed by
    // ResumeEndOfFrame was already taken off the count and had its kind set to None.
    if (e.coroutine.promise().wait.kind == WaitKind::EndOfFrame) --detail::endOfFrameWaiters;
    // StopAt has already lowered running_ for a routine marked stopping; owned_ is lowered only
    // here.
    if (!e.stopping) --running_;
    if (e.owned) --owned_;
    dirty_ = true;
    if (trace) trace("routine " + std::to_string(e.id) + " " + how);
    // The handle leaves the entry before destroy, because destructors of the routine's locals may
    // call back into the scheduler and grow the vector. The entry is not touched afterwards.
    Routine::Handle h = std::exchange(e.coroutine, {});
    h.destroy();
}

void RoutineScheduler::StopAt(size_t index) {
    Entry& e = entries_[index];
    if (e.done) return;
    if (e.running) {
        // On the call stack: let the current step finish; Resume ends it when it returns.
        if (!e.stopping) {
            e.stopping = true;
            --running_;
        }
        return;
    }
    Finish(index, "stopped");
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const Entry* e = Find(handle.id);
    return e && !e->done && !e->stopping;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    const size_t i = IndexOf(handle.id);
    if (i < entries_.size()) StopAt(i);
}

void RoutineScheduler::StopLayer(int layer) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].owned && entries_[i].layer == layer) StopAt(i);
}

void RoutineScheduler::StopAll() {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].owned) StopAt(i);
}

void RoutineScheduler::StopOwned(const Component& owner) {
    if (owned_ == 0) return;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].owned && entries_[i].owner.raw() == &owner) StopAt(i);
}

bool RoutineScheduler::IsOwnedBy(RoutineHandle handle, const Component& owner) const {
    const Entry* e = Find(handle.id);
    return e && e->owned && e->owner.raw() == &owner;
}

void RoutineScheduler::ReadClock() {
    detail::routineClock = {runtime_.frame(), runtime_.time().time, runtime_.phase() == Phase::EndOfFrame};
}

bool RoutineScheduler::Ready(const WaitState& w) const {
    const detail::RoutineClock& now = detail::routineClock;
    const bool later = now.frame > w.frame;
    switch (w.kind) {
        case WaitKind::None:
        case WaitKind::NextFrame: return later;  // the common case is also tested inline in ResumeFrame
        // The small tolerance absorbs rounding in the summed time. WaitSeconds(0.5) begun at 2.0
        // is not ready at 2.25 but is at 2.5, and also at 2.4999995.
        case WaitKind::Seconds: return later && now.time - w.since >= w.seconds - 1e-6;
        case WaitKind::Until: return later && w.test(w.awaiter);
        case WaitKind::While: return later && !w.test(w.awaiter);
        // There is no frame test here: a waiter placed after the routine it waits for can resume
        // in the same pass. A nested child has a higher id than its parent, so when it ends in the
        // frame pass the parent resumes a frame later.
        case WaitKind::Routine: return !IsRunning({w.routine});
        case WaitKind::EndOfFrame: return false;
    }
    return false;
}

// Routines started during the pass join from the next frame: only the entries present when it
// began are visited.
void RoutineScheduler::ResumeFrame() {
    ReadClock();
    ++depth_;
    // A positive depth_ holds off Compact, so the first count entries keep their places even if
    // routines end or start meanwhile.
    const size_t count = entries_.size();
    const int64_t frame = detail::routineClock.frame;
    for (size_t i = 0; i < count; ++i) {
        // The hot path of every routine, written out: one-frame waits are tested inline.
        Entry& e = entries_[i];
        if (e.done) continue;
        const Routine::Handle h = e.coroutine;
        const WaitState& w = h.promise().wait;
        if (!(w.kind == WaitKind::NextFrame ? frame > w.frame : Ready(w))) continue;
        // While this is set, StopAt defers the stop instead of destroying a frame that is
        // executing; that also keeps h valid after the resume.
        e.running = true;
        h.resume();
        Entry& after = entries_[i];  // the vector may have grown while it ran
        after.running = false;
        if (h.done() || after.stopping) [[unlikely]]
            Ended(i);
    }
    --depth_;
    Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    if (detail::endOfFrameWaiters == 0) return;
    ReadClock();
    ++depth_;
    const int64_t frame = detail::routineClock.frame;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].done) continue;
        const WaitState& w = entries_[i].coroutine.promise().wait;
        // A wait begun in frame 20 before this pass resumes in frame 20. One begun during the pass
        // has atEndOfFrame set and resumes in frame 21, so a loop on EndOfFrame takes one step per
        // frame.
        if (w.kind == WaitKind::EndOfFrame && (w.frame < frame || !w.atEndOfFrame)) {
            --detail::endOfFrameWaiters;
            // Clearing the kind before resuming keeps Finish from lowering the count a second time
            // if the routine ends in this step.
            entries_[i].coroutine.promise().wait.kind = WaitKind::None;
            Resume(i);
        }
    }
    --depth_;
    Compact();
}

void RoutineScheduler::Compact() {
    if (!dirty_ || depth_ > 0) return;
    std::erase_if(entries_, [](const Entry& e) { return e.done; });
    dirty_ = false;
}

// The pointer is good until an entry is added or erased, so it must not be kept across a start or
// a resume.
RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) {
    const size_t i = IndexOf(id);
    return i < entries_.size() ? &entries_[i] : nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) const {
    const size_t i = IndexOf(id);
    return i < entries_.size() ? &entries_[i] : nullptr;
}

// Returns entries_.size() when there is no match. With ids 3, 5 and 9, looking up 5 gives 1, while
// 6 lands on 9, differs, and gives 3.
size_t RoutineScheduler::IndexOf(uint64_t id) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, uint64_t v) { return e.id < v; });
    return it != entries_.end() && it->id == id ? static_cast<size_t>(it - entries_.begin()) : entries_.size();
}

}  // namespace lp

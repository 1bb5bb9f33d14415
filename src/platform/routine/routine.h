#pragma once
// Routines: C++20 coroutines the runtime resumes once a frame (phase 6, in start order) or at
// the end of the frame. A routine runs synchronously up to its first wait when started.
//
//   Routine Blink(Image* image) {
//       co_await WaitSeconds(0.5);
//       co_await NextFrame();
//       co_await WaitUntil([&] { return ready; });
//       co_await Other();            // a nested routine: runs it and waits for its end
//   }
//   RoutineHandle h = component->StartCoroutine(Blink(image));   // ends with its component
//   RoutineScheduler::Get().Run(Blink(image), /*layer=*/2);      // the shared scheduler
//
// Waits hold no heap memory: a condition is kept by pointer to the awaiter, which lives in the
// coroutine frame while the routine waits.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace lp {

class RoutineScheduler;

// Names a started routine; 0 names none. Never reused within a process.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind : uint8_t { None, NextFrame, Seconds, Until, While, EndOfFrame, Routine };

struct WaitState {
    WaitKind kind = WaitKind::None;
    int64_t frame = 0;     // the frame the wait began in
    double since = 0;      // the time it began at (Seconds)
    double seconds = 0;
    bool (*test)(const void*) = nullptr;  // Until / While
    const void* awaiter = nullptr;
    uint64_t routine = 0;  // Routine
    bool atEndOfFrame = false;  // EndOfFrame begun during the end-of-frame pass: resumes at the next one
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr error;
        uint64_t id = 0;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // `co_await Other();` inside a routine: starts it on the same owner and waits for its end.
    struct NestedAwaiter;
    NestedAwaiter operator co_await() &&;

private:
    Handle handle_;
};

namespace detail {
// The runtime's clock as the scheduler last read it (before each pass and each start), so a
// wait records when it began without asking the runtime.
struct RoutineClock {
    int64_t frame = 0;
    double time = 0;
    bool atEndOfFrame = false;
};
inline RoutineClock routineClock;
// Routines waiting for the end of the frame, so the end-of-frame pass can be skipped when none are.
inline int endOfFrameWaiters = 0;

// Records a wait on the awaiting routine's promise; the scheduler reads it. Only the fields of
// the wait's kind are meaningful.
inline WaitState& BeginWait(std::coroutine_handle<Routine::promise_type> h, WaitKind kind) {
    WaitState& w = h.promise().wait;
    w.kind = kind;
    w.frame = routineClock.frame;
    return w;
}
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const { detail::BeginWait(h, WaitKind::NextFrame); }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::BeginWait(h, WaitKind::EndOfFrame).atEndOfFrame = detail::routineClock.atEndOfFrame;
        ++detail::endOfFrameWaiters;
    }
    void await_resume() const noexcept {}
};

// Resumes in the first frame where at least `seconds` of runtime time have passed since the
// wait began (0 resumes next frame).
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        WaitState& w = detail::BeginWait(h, WaitKind::Seconds);
        w.seconds = seconds;
        w.since = detail::routineClock.time;
    }
    void await_resume() const noexcept {}
};

template <class Condition>
struct ConditionWait {
    Condition condition;
    WaitKind kind;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        WaitState& w = detail::BeginWait(h, kind);
        w.awaiter = this;
        w.test = [](const void* self) { return static_cast<bool>(static_cast<const ConditionWait*>(self)->condition()); };
    }
    void await_resume() const noexcept {}
};

// Checked each frame from the next one on.
template <class Condition>
ConditionWait<Condition> WaitUntil(Condition condition) { return {std::move(condition), WaitKind::Until}; }
template <class Condition>
ConditionWait<Condition> WaitWhile(Condition condition) { return {std::move(condition), WaitKind::While}; }

// Waits until another routine has ended (at once when it is not running).
struct WaitRoutine {
    RoutineHandle routine;
    explicit WaitRoutine(RoutineHandle r) : routine(r) {}
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::BeginWait(h, WaitKind::Routine).routine = routine.id;
    }
    void await_resume() const noexcept {}
};

struct Routine::NestedAwaiter {
    Routine child;
    RoutineHandle started;
    bool await_ready() noexcept { return false; }
    bool await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};

inline Routine::NestedAwaiter Routine::operator co_await() && { return NestedAwaiter{std::move(*this), {}}; }

}  // namespace lp

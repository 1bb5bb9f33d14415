#pragma once
// StoreWorker: the one thread a session's store is called on, so that hashing a password or a
// synced commit never stalls a frame. Requests run there one at a time, in the order they were
// made; each one's `done` then runs on the main thread: posted to the routine phase of the
// frame after the work ended, or, with RuntimeOptions::deterministicLoads, inside the request
// call once the worker has done the work (the main thread waits, so runs repeat exactly).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/backend/task.h"

namespace lp {
class Runtime;
}

namespace lp::backend {

class StoreWorker {
public:
    using Work = std::function<void()>;
    // Told whether its task's continuations may run at once (Delivery::AtOnce: `done` runs in
    // the routine phase of a later frame) or must be posted (inside the request call).
    using Done = std::function<void(Delivery)>;

    // Made on the main thread of `runtime`, which must outlive the thread (Stop ends it).
    explicit StoreWorker(Runtime& runtime);
    ~StoreWorker();
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // From the main thread. A `work` that throws skips its `done`; the exception reaches the
    // caller (waiting) or the runtime's guard of posted calls.
    void Request(Work work, Done done);
    // Finishes every request made so far, then ends the thread. Requests made after it run in
    // the caller, as if waiting.
    void Stop();

private:
    struct Job {
        Work work;
        Done done;  // null: the caller waits and runs its own
    };
    void Run();

    Runtime& runtime_;
    const bool wait_;

    std::mutex lock_;
    std::condition_variable jobArrived_, jobFinished_;
    std::deque<Job> queue_;
    uint64_t made_ = 0, finished_ = 0;
    bool stopping_ = false;
    std::thread thread_;  // started by the first request
};

}  // namespace lp::backend

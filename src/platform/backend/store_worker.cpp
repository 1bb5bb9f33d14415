/*
 * Runs store calls in order on one lazily started thread and hands their completions back to the
 * main thread. The queue, the counters and the stopping flag are shared under one lock, which is
 * released while work runs.
 */
#include "platform/backend/store_worker.h"

#include <exception>
#include <utility>

#include "platform/engine/runtime.h"

namespace lp::backend {

StoreWorker::StoreWorker(Runtime& runtime) : runtime_(runtime), wait_(runtime.options().deterministicLoads) {}

StoreWorker::~StoreWorker() { Stop(); }

void StoreWorker::Request(Work work, Done done) {
    std::unique_lock lock(lock_);
    // After Stop no thread serves the queue, so the work runs here, unlocked.
    if (stopping_) {
        lock.unlock();
        work();
        done(Delivery::Posted);
        return;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    if (!wait_) {
        queue_.push_back({std::move(work), std::move(done)});
        ++made_;
        jobArrived_.notify_one();
        return;
    }
    std::exception_ptr failure;
    // Capturing locals by reference is sound because this call does not return until the job has
    // finished. The exception is carried back here instead of reaching Run's handler, which would
    // post it.
    queue_.push_back({[&work, &failure] {
                          try {
                              work();
                          } catch (...) {
                              failure = std::current_exception();
                          }
                      },
                      nullptr});
    const uint64_t ticket = ++made_;
    jobArrived_.notify_one();
    // Jobs finish in queue order, so a count is enough: the third request waits until finished_
    // reaches 3.
    jobFinished_.wait(lock, [&] { return finished_ >= ticket; });
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
    done(Delivery::Posted);
}

void StoreWorker::Stop() {
    {
        const std::lock_guard lock(lock_);
        stopping_ = true;
    }
    jobArrived_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void StoreWorker::Run() {
    std::unique_lock lock(lock_);
    for (;;) {
        jobArrived_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and every request made is done
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            job.work();
            if (job.done) runtime_.Post(Phase::Routines, [done = std::move(job.done)] { done(Delivery::AtOnce); });
        } catch (...) {
            runtime_.Post(Phase::Routines, [failure = std::current_exception()] { std::rethrow_exception(failure); });
        }
        // Must come before the count goes up, so that a waiting caller resumes after the job's
        // captures are gone.
        job = {};  // what the work held goes here, not with the lock held
        lock.lock();
        ++finished_;
        jobFinished_.notify_all();
    }
}

}  // namespace lp::backend

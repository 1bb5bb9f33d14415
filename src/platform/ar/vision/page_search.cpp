/*
 * Runs page detection on a worker thread, with one request in flight at a time. A request goes
 * from Ask through `request_` to the worker, whose result goes from `working_` through `answered_`
 * to Take. The mutex guards the flags and the handover; `asked_` and the question counters have no
 * lock, so Ask, Take, Forget and Stop belong on one calling thread.
 */
#include "platform/ar/vision/page_search.h"

#include <chrono>

namespace lp::vision {

void PageSearch::Start(Hook hook) {
    Stop();
    // No worker exists here, so the flags need no lock.
    stop_ = pending_ = ready_ = false;
    thread_ = std::thread([this, hook = std::move(hook)] { Run(hook); });
}

void PageSearch::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Clearing `asked_` too makes the search idle again, so a restart can accept a request.
    pending_ = ready_ = asked_ = false;
}

void PageSearch::Ask(const cv::Mat& gray, int64_t frame, std::span<const int> skip, int count) {
    if (!running() || asked_) return;
    {
        std::lock_guard lock(mutex_);
        gray.copyTo(request_.gray);
        request_.frame = frame;
        request_.skip.assign(skip.begin(), skip.end());
        request_.count = count;
        pending_ = true;
    }
    wake_.notify_one();
    asked_ = true;
    askedQuestion_ = question_;
}

// `answer` may be overwritten even when this returns false: a stale result is still swapped out,
// which frees the slot for the next Ask. Asked at question 4 and forgotten once, it meets 5 and is
// dropped.
bool PageSearch::Take(Answer& answer, bool wait) {
    if (!asked_) return false;
    {
        std::unique_lock lock(mutex_);
        if (wait) done_.wait(lock, [&] { return ready_; });
        if (!ready_) return false;
        std::swap(answer, answered_);
        ready_ = false;
    }
    asked_ = false;
    return askedQuestion_ == question_;
}

void PageSearch::Run(Hook hook) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || pending_; });
        // Tested before `pending_`, so a request not yet begun is abandoned on Stop.
        if (stop_) return;
        // The request is left alone until its answer is taken.
        pending_ = false;
        // Searching unlocked is sound because `asked_` keeps Ask from rewriting `request_` until
        // Take.
        lock.unlock();
        if (hook) hook(request_.frame);
        Search(request_, working_);
        lock.lock();
        std::swap(working_, answered_);
        ready_ = true;
        done_.notify_all();
    }
}

void PageSearch::Search(const Request& request, Answer& answer) {
    const auto start = std::chrono::steady_clock::now();
    answer.frame = request.frame;
    answer.pages.clear();
    // A frame of its own for each search: its pyramid goes with the followers handed over.
    FlowFrame frame(request.gray);
    if (request.skip.empty()) {
        // One slanted look a search: the next frame shows the page again.
        if (const auto found = detector_.Detect(request.gray, Looks::OneSlant)) {
            Add(frame, *found, answer);
            if (request.count > 1) {
                // With a count of 3, the first page is skipped and up to 2 more are sought.
                skipFound_.assign(1, found->target);
                detector_.DetectAll(request.gray, skipFound_, static_cast<size_t>(request.count - 1), more_);
                for (const Detection& other : more_) Add(frame, other, answer);
            }
        }
    } else {
        detector_.DetectAll(request.gray, request.skip, static_cast<size_t>(request.count), more_);
        for (const Detection& other : more_) Add(frame, other, answer);
    }
    answer.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PageSearch::Add(FlowFrame& frame, const Detection& found, Answer& answer) {
    Sighting& sighting = answer.pages.emplace_back();
    sighting.found = found;
    sighting.follower.Start(frame, found, detector_.target(found.target));
}

}  // namespace lp::vision

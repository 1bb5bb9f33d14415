/*
 * Runs a FrameSource on a worker thread and passes its pictures to the taker through one slot,
 * latest_, guarded by mutex_. Run opens the source, then repeats: wait for the turn, read outside
 * the lock, swap the picture into the slot, signal changed_. Take empties the slot; in lockstep it
 * first raises requested_ and waits until answered_ matches.
 */
#include "platform/ar/camera/frame_reader.h"

#include <algorithm>
#include <utility>

namespace lp::vision {

namespace {
// A camera that gives nothing is asked again after this, rather than spun on.
constexpr auto kRetryAfter = std::chrono::milliseconds(20);
}  // namespace

void FrameReader::Start(Pace pace) {
    // The old thread must be joined first: assigning to a joinable std::thread terminates the
    // program.
    Stop();
    {
        std::lock_guard lock(mutex_);
        pace_ = pace;
        stop_ = opened_ = ended_ = fresh_ = failed_ = false;
        problem_.clear();
        requested_ = answered_ = 0;
        latestPicture_ = {};
    }
    thread_ = std::thread([this] { Run(); });
    if (pace != Pace::Lockstep) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return opened_ || ended_; });
}

void FrameReader::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the reader cannot miss the wake between testing its condition and
        // going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    fresh_ = false;
}

bool FrameReader::openFailed() {
    std::lock_guard lock(mutex_);
    return ended_ && !opened_;
}

FrameReader::Taken FrameReader::Take(cv::Mat& bgr, Picture& picture) {
    if (!thread_.joinable()) return Taken::Failed;
    std::unique_lock lock(mutex_);
    if (pace_ == Pace::Lockstep && !ended_) {
        ++requested_;
        wake_.notify_one();
        changed_.wait(lock, [&] { return answered_ == requested_ || ended_; });
    }
    if (fresh_) {
        // Swapping moves no pixels, and the taker's old buffer goes back to the reader for reuse.
        cv::swap(latest_, bgr);
        picture = latestPicture_;
        fresh_ = false;
        return Taken::Picture;
    }
    // Reached when the slot is empty, so a picture still waiting is delivered even if a later read
    // failed.
    return failed_ || ended_ ? Taken::Failed : Taken::Nothing;
}

std::string FrameReader::TakeProblem() {
    std::lock_guard lock(mutex_);
    return std::exchange(problem_, {});
}

bool FrameReader::WaitForTurn(Clock::time_point due) {
    std::unique_lock lock(mutex_);
    // Lockstep ignores `due` and waits for a request. Live sleeps until `due`, and stop_ cuts the
    // sleep short.
    if (pace_ == Pace::Lockstep) wake_.wait(lock, [&] { return stop_ || requested_ > answered_; });
    else wake_.wait_until(lock, due, [&] { return stop_; });
    return !stop_;
}

void FrameReader::Run() {
    std::string problem;
    const bool opened = source_.Open(&problem);
    {
        std::lock_guard lock(mutex_);
        opened_ = opened;
        ended_ = !opened;
        if (!opened) problem_ = problem.empty() ? "it did not open" : problem;
    }
    changed_.notify_all();
    if (!opened) return;

    const double fps = source_.framesPerSecond();
    // A rate of 0 gives a zero period, leaving the pace to Read itself.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(fps > 0 ? 1 / fps : 0));
    Clock::time_point due = Clock::now();
    int64_t number = 0;
    while (WaitForTurn(due)) {
        const bool read = source_.Read(reading_) && !reading_.empty();
        const CameraIntrinsics camera = source_.intrinsics();
        const int shown = source_.pageShown();
        {
            std::lock_guard lock(mutex_);
            if (read) {
                cv::swap(reading_, latest_);
                latestPicture_ = {number++, camera, shown};
                fresh_ = true;
            }
            failed_ = !read;
            // A failed read counts as an answer too, or Take would go on waiting.
            if (pace_ == Pace::Lockstep) ++answered_;
        }
        changed_.notify_all();
        // A recording keeps its rate; one that falls behind goes on from now rather than rushing.
        const Clock::time_point now = Clock::now();
        // With a 33 ms period and due at 100, finishing at 110 makes the next read due at 133;
        // finishing at 150 makes it due at once.
        due = !read ? now + kRetryAfter : std::max(due + period, now);
    }
    source_.Close();
}

}  // namespace lp::vision

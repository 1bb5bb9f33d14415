/*
 * Holds back a wrapped camera's reads until the test allows them. Each Read first goes through
 * Pass, which takes the next index, wakes whoever waits for that ask, and sleeps until the shutter
 * is open or the allowance exceeds the index; then the wrapped camera reads. Both sides share one
 * mutex and condition variable.
 */
#include "held_camera.h"

#include <algorithm>

namespace lp::vision::test {

void Shutter::LetThrough(int64_t count) {
    {
        std::lock_guard lock(mutex_);
        // The allowance is a running total, so a smaller count leaves it as it was.
        allowed_ = std::max(allowed_, count);
    }
    changed_.notify_all();
}

void Shutter::Open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

bool Shutter::WaitForAsking(int64_t index) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return asked_ > index; });
}

int64_t Shutter::reads() {
    std::lock_guard lock(mutex_);
    return asked_;
}

int64_t Shutter::readsAfterClose() {
    std::lock_guard lock(mutex_);
    return readsAfterClose_;
}

bool Shutter::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

void Shutter::Pass() {
    std::unique_lock lock(mutex_);
    if (closed_) ++readsAfterClose_;
    const int64_t index = asked_++;
    changed_.notify_all();
    // With allowed_ at 2, reads 0 and 1 go on and read 2 sleeps.
    changed_.wait(lock, [&] { return open_ || allowed_ > index; });
}

void Shutter::Reset() {
    std::lock_guard lock(mutex_);
    open_ = false;
    allowed_ = asked_ = 0;
}

void Shutter::Opened() {
    std::lock_guard lock(mutex_);
    closed_ = false;
}

void Shutter::Closed() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

bool HeldCamera::Open(std::string* error) {
    if (!camera_->Open(error)) return false;
    shutter_->Opened();
    return true;
}

bool HeldCamera::Read(cv::Mat& bgr) {
    shutter_->Pass();
    return camera_->Read(bgr);
}

void HeldCamera::Close() {
    camera_->Close();
    shutter_->Closed();
}

}  // namespace lp::vision::test

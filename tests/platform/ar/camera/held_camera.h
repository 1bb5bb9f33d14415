#pragma once
// A camera whose pictures come only as the test lets them through, so the test says when the
// next picture arrives (as a real camera's does, a frame period later) whatever the machine's
// speed; it also keeps count of how it is used.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/ar/camera/frame_source.h"

namespace lp::vision::test {

// What the test holds; it outlives the source, which the tracker owns.
class Shutter {
public:
    // Pictures up to `count` in all may be read.
    void LetThrough(int64_t count);
    // Every picture comes at once.
    void Open();
    // Holds the pictures again and counts them afresh, for a camera started again.
    void Reset();
    // Waits until picture `index` (from 0) is asked for: those before it are read and handed
    // on. False when that does not happen within a long while.
    bool WaitForAsking(int64_t index);

    int64_t reads();
    int64_t readsAfterClose();
    bool closed();

private:
    friend class HeldCamera;
    void Pass();  // in Read: waits for its turn
    void Opened();
    void Closed();

    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t allowed_ = 0, asked_ = 0, readsAfterClose_ = 0;
    bool open_ = false, closed_ = true;
};

class HeldCamera : public FrameSource {
public:
    HeldCamera(std::unique_ptr<FrameSource> camera, std::shared_ptr<Shutter> shutter)
        : camera_(std::move(camera)), shutter_(std::move(shutter)) {}

    bool Open(std::string* error) override;
    bool Read(cv::Mat& bgr) override;
    void Close() override;
    CameraIntrinsics intrinsics() const override { return camera_->intrinsics(); }
    std::string description() const override { return "held " + camera_->description(); }
    // It waits for the test, as a camera waits for its next picture.
    double framesPerSecond() const override { return 0; }

private:
    std::unique_ptr<FrameSource> camera_;
    std::shared_ptr<Shutter> shutter_;
};

// Long enough for a search under ThreadSanitizer; a test that waits this long has failed.
inline constexpr auto kPatience = std::chrono::seconds(120);

}  // namespace lp::vision::test

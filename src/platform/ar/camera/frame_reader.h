#pragma once
// FrameReader: reads a camera on a thread of its own, so the frame never waits for it. Live, only
// the newest picture is kept: a camera delivers at its own pace, and a recording (a video, a
// folder of images, the virtual camera) is read at its frame rate, as a camera would deliver it.
// In lockstep each Take waits for the next picture in turn, so a run at a fixed frame time sees
// every picture, in order, however fast the machine is.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <thread>

#include "platform/ar/camera/frame_source.h"

namespace lp::vision {

class FrameReader {
public:
    enum class Pace { Live, Lockstep };
    enum class Taken {
        Picture,  // a new picture
        Nothing,  // none since the last one (live)
        Failed,   // the newest read gave none: not open, the end of a recording, a camera gone
    };

    explicit FrameReader(FrameSource& source) : source_(source) {}
    ~FrameReader() { Stop(); }
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Opens the source on the reader's thread (a webcam takes a while); lockstep waits for it,
    // so a problem is known when this returns. A running reader starts over.
    void Start(Pace pace);
    // Joins the thread, which closes the source: nothing is read once this returns.
    void Stop();
    bool running() const { return thread_.joinable(); }
    // The source did not open, and the reader has ended.
    bool openFailed();

    // What came with a picture.
    struct Picture {
        int64_t number = -1;  // in the source's sequence, from 0
        CameraIntrinsics camera;  // it was taken with
        int pageShown = FrameSource::kNotKnown;  // see FrameSource::pageShown
    };

    // A new picture is swapped into `bgr`, and what came with it into `picture`.
    Taken Take(cv::Mat& bgr, Picture& picture);
    // Why the source did not open, once; empty otherwise.
    std::string TakeProblem();

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    // Waits until the next read is due; false when stopping.
    bool WaitForTurn(Clock::time_point due);

    FrameSource& source_;
    Pace pace_ = Pace::Live;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable wake_;     // the reader: a request, or stop
    std::condition_variable changed_;  // the taker: opened, a read done, or the reader ended
    bool stop_ = false, opened_ = false, ended_ = false;
    std::string problem_;
    int64_t requested_ = 0, answered_ = 0;  // reads, in lockstep
    cv::Mat latest_;
    Picture latestPicture_;
    bool fresh_ = false, failed_ = false;

    cv::Mat reading_;  // the reader's alone
};

}  // namespace lp::vision

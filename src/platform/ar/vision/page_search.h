#pragma once
// PageSearch: looks for pages on a thread of its own, so the picture goes on while it looks (a
// search takes 20–300 ms, following a page found about 3). It looks at one frame at a time, the
// one it was last given, and hands back each page it found with a follower already started on
// that frame, for the caller to carry on to its own current frame.
#include <opencv2/core.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/frame_tracker.h"

namespace lp::vision {

// A page found, and its follower, started on the frame it was found in.
struct Sighting {
    Detection found;
    FrameTracker follower;
};

class PageSearch {
public:
    struct Answer {
        int64_t frame = -1;           // the frame looked at
        std::vector<Sighting> pages;  // the first found first
        double ms = 0;                // the search alone
    };
    // Called on the search's thread before each search, with the frame it looks at: a test holds
    // it there to play a slow search.
    using Hook = std::function<void(int64_t frame)>;

    // The detector is the search's alone while it runs, but for its pages (target()).
    explicit PageSearch(Detector& detector) : detector_(detector) {}
    ~PageSearch() { Stop(); }
    PageSearch(const PageSearch&) = delete;
    PageSearch& operator=(const PageSearch&) = delete;

    void Start(Hook hook = {});
    // Waits for a search under way to end and drops its answer.
    void Stop();
    bool running() const { return thread_.joinable(); }

    // Nothing asked, or the last answer taken: a frame may be given.
    bool idle() const { return !asked_; }
    // Looks in `gray` (copied) for up to `count` pages, none of those in `skip`: with none to
    // skip, the first the detector finds (head-on and one slanted look), then more head-on.
    // Only while running and idle.
    void Ask(const cv::Mat& gray, int64_t frame, std::span<const int> skip, int count);
    // The answer, once there (with `wait`, waiting for it), swapped into `answer`. One to a
    // question asked before the last Forget is dropped, and false.
    bool Take(Answer& answer, bool wait);
    // What was asked no longer holds (the picture was zoomed, tracking stopped).
    void Forget() { ++question_; }

private:
    struct Request {
        cv::Mat gray;
        int64_t frame = -1;
        std::vector<int> skip;
        int count = 1;
    };

    void Run(Hook hook);
    void Search(const Request& request, Answer& answer);
    void Add(FlowFrame& frame, const Detection& found, Answer& answer);

    Detector& detector_;
    std::thread thread_;
    // The caller's side.
    bool asked_ = false;
    uint64_t question_ = 0, askedQuestion_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    bool stop_ = false, pending_ = false, ready_ = false;
    Request request_;
    Answer answered_;

    // The search's own.
    Answer working_;
    std::vector<int> skipFound_;
    std::vector<Detection> more_;
};

}  // namespace lp::vision

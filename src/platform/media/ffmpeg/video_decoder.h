#pragma once
// VideoDecoder: the decoder front end. A worker thread opens the source, decodes its video
// ahead into a small queue of RGBA frames (a preallocated pool: steady playback allocates
// nothing) and its sound, resampled to the sink's format, into a bounded ring. The main thread
// takes frames in order; Rewind() starts a new pass from the beginning, and with looping on
// the worker starts one by itself at the end. Every pass ends with an End entry, or a Failed
// one when decoding stopped early (the reason is kept for TakeProblem()). The destructor
// stops the worker and waits for it.
// Plain C++: the FFmpeg side stays inside the implementation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/media/ffmpeg/video_frame_ring.h"
#include "platform/media/ffmpeg/video_source.h"
#include "platform/media/video_audio_sink.h"

namespace lp {

struct VideoDecoderOptions {
    int threads = 0;      // decoding threads; 0 lets the codec pick, 1 decodes on the worker alone
    int queueFrames = 4;  // frames decoded ahead (each a width * height RGBA buffer)
    int outputWidth = 0;  // 0: the video's own size
    int outputHeight = 0;
    bool loop = false;
    VideoAudioFormat audio{0, 0};  // 0 channels: the sound is not decoded
    double audioSeconds = 1.0;     // sound held ahead at most
};

class VideoDecoder {
public:
    VideoDecoder(VideoSource source, VideoDecoderOptions options);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Ready once the first frame is queued, or opening failed (then failed() is true).
    bool ready() const;
    void WaitReady() const;
    bool failed() const;
    // The reason opening failed or decoding stopped early, once; empty when there is none.
    std::string TakeProblem();
    // The frames' size, known once ready.
    int width() const;
    int height() const;

    // The front entry, without waiting; false when none is queued yet.
    bool Front(VideoFrameEntry& entry) const;
    // Waits for an entry; false only when none will come before the next Rewind().
    bool WaitFront(VideoFrameEntry& entry) const;
    void Pop();
    // Pops the front frame, swapping its pixels with `pixels` (see VideoFrameRing::PopInto).
    void PopInto(std::vector<Color32>& pixels);
    // Drops everything queued and starts a new pass from the beginning; its number.
    int64_t Rewind();
    void SetLoop(bool loop);
    // Hands the sink the sound of `pass` that starts before `until` (seconds).
    size_t TakeAudio(int64_t pass, double until, VideoAudioSink& sink);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lp

#pragma once
// VideoAudioSink: where a playing clip's own sound goes. The player hands it interleaved float
// samples in the sink's format, on the main thread, as the clip's time reaches them.
// VideoAudioOutput (one per runtime, Runtime::Global) makes a sink for each prepared clip; the
// audio system installs its maker there. Without one, a clip's sound goes to a null sink.
#include <cstddef>
#include <functional>
#include <memory>

namespace lp {

struct VideoAudioFormat {
    int sampleRate = 48000;
    int channels = 2;  // 0: the sink wants no sound, so none is decoded
};

class VideoAudioSink {
public:
    virtual ~VideoAudioSink() = default;
    virtual VideoAudioFormat format() const = 0;
    // `frames` samples per channel, interleaved.
    virtual void Push(const float* samples, size_t frames) = 0;
    // Playback paused or resumed: what is queued waits.
    virtual void SetPaused(bool /*paused*/) {}
    // Playback stopped: drop whatever is queued.
    virtual void Stop() = 0;
};

class NullVideoAudioSink final : public VideoAudioSink {
public:
    VideoAudioFormat format() const override { return {0, 0}; }
    void Push(const float*, size_t) override {}
    void Stop() override {}
};

struct VideoAudioOutput {
    std::function<std::unique_ptr<VideoAudioSink>()> open;
};

}  // namespace lp

#pragma once
// VideoAudioResampler: a clip's decoded sound to the sink's format (libswresample):
// interleaved float samples at the sink's rate and channel count. Set up from the first frame
// and again whenever the stream's format changes.
#include <cstddef>
#include <vector>

struct AVFrame;
struct SwrContext;

namespace lp {

class VideoAudioResampler {
public:
    VideoAudioResampler(int sampleRate, int channels) : rate_(sampleRate), channels_(channels) {}
    ~VideoAudioResampler();
    VideoAudioResampler(const VideoAudioResampler&) = delete;
    VideoAudioResampler& operator=(const VideoAudioResampler&) = delete;

    // The frame's samples converted; valid until the next call. Zero frames when it cannot be
    // converted. The scratch buffer only grows, so steady playback does not allocate.
    size_t Convert(const AVFrame& frame, const float*& samples);
    // Forgets the samples held back for filtering (after a seek).
    void Reset();

private:
    bool Setup(const AVFrame& frame);

    int rate_;
    int channels_;
    SwrContext* context_ = nullptr;
    int inRate_ = 0, inFormat_ = -1, inChannels_ = 0;
    std::vector<float> scratch_;
};

}  // namespace lp

#pragma once
// VideoAudioRing: a clip's decoded sound waiting for its time, in chunks (one per decoded
// frame) with the time each starts at and the pass it belongs to, like the video frames.
// Fixed capacity: when the player falls behind, new chunks are dropped rather than waited
// for, so sound can never hold up the pictures. Not locked: the decoder guards it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lp {

class VideoAudioSink;

class VideoAudioRing {
public:
    // Room for `frames` samples per channel in at most `chunks` chunks.
    void Reset(size_t frames, int channels, size_t chunks);
    int channels() const { return channels_; }

    // False when there is no room: the chunk is dropped.
    bool Push(int64_t pass, double pts, const float* samples, size_t frames);
    // Hands `sink` every chunk of `pass` that starts before `until` and drops those of earlier
    // passes. The frames handed over.
    size_t Take(int64_t pass, double until, VideoAudioSink& sink);
    void Clear();
    bool empty() const { return chunkCount_ == 0; }

private:
    struct Chunk {
        int64_t pass = 0;
        double pts = 0;
        size_t samples = 0;  // frames * channels
    };
    void Drop(const Chunk& chunk, VideoAudioSink* sink);

    int channels_ = 0;
    std::vector<float> samples_;
    size_t read_ = 0, used_ = 0;  // in samples
    std::vector<Chunk> chunks_;
    size_t chunkHead_ = 0, chunkCount_ = 0;
};

}  // namespace lp

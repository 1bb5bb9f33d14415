/*
 * Keeps interleaved samples in one circular buffer and their chunk records in a second. Push
 * appends to both, Take walks the chunks from the oldest, and Drop removes one, handing its
 * samples to a sink if given. The two must move in step, as read_ marks the first sample of the
 * chunk at chunkHead_.
 */
#include "platform/media/ffmpeg/video_audio_ring.h"

#include <algorithm>
#include <cstring>

#include "platform/media/video_audio_sink.h"

namespace lp {

void VideoAudioRing::Reset(size_t frames, int channels, size_t chunks) {
    channels_ = channels > 0 ? channels : 0;
    samples_.assign(frames * static_cast<size_t>(channels_), 0.f);
    chunks_.assign(std::max<size_t>(chunks, 1), {});
    read_ = used_ = chunkHead_ = chunkCount_ = 0;
}

bool VideoAudioRing::Push(int64_t pass, double pts, const float* samples, size_t frames) {
    const size_t n = frames * static_cast<size_t>(channels_);
    if (n == 0 || chunkCount_ == chunks_.size() || n > samples_.size() - used_) return false;
    const size_t capacity = samples_.size();
    const size_t write = (read_ + used_) % capacity;
    // Samples past the end wrap to the start: capacity 8, read_ 4, used_ 2 and n 4 put 2 at index
    // 6 and 2 at index 0.
    const size_t first = std::min(n, capacity - write);
    std::memcpy(samples_.data() + write, samples, first * sizeof(float));
    std::memcpy(samples_.data(), samples + first, (n - first) * sizeof(float));
    used_ += n;
    chunks_[(chunkHead_ + chunkCount_) % chunks_.size()] = {pass, pts, n};
    ++chunkCount_;
    return true;
}

void VideoAudioRing::Drop(const Chunk& chunk, VideoAudioSink* sink) {
    const size_t capacity = samples_.size();
    const size_t first = std::min(chunk.samples, capacity - read_);
    if (sink) {
        const auto perFrame = static_cast<size_t>(channels_);
        // The buffer holds a whole number of frames, so the wrap never splits one.
        sink->Push(samples_.data() + read_, first / perFrame);
        if (chunk.samples > first) sink->Push(samples_.data(), (chunk.samples - first) / perFrame);
    }
    read_ = (read_ + chunk.samples) % capacity;
    used_ -= chunk.samples;
    chunkHead_ = (chunkHead_ + 1) % chunks_.size();
    --chunkCount_;
}

size_t VideoAudioRing::Take(int64_t pass, double until, VideoAudioSink& sink) {
    size_t handed = 0;
    while (chunkCount_) {
        const Chunk chunk = chunks_[chunkHead_];
        // Stops at the first chunk not yet due: with pass 2 and until 1.0, pass 1 chunks are
        // discarded, a pass 2 chunk at 0.98 is handed over, and one at 1.0 waits.
        if (chunk.pass > pass || (chunk.pass == pass && chunk.pts >= until)) break;
        const bool current = chunk.pass == pass;
        Drop(chunk, current ? &sink : nullptr);
        if (current) handed += chunk.samples / static_cast<size_t>(channels_);
    }
    return handed;
}

void VideoAudioRing::Clear() {
    read_ = used_ = chunkHead_ = chunkCount_ = 0;
}

}  // namespace lp

/*
 * Queues a clip's float samples in a ring buffer that SDL_mixer's audio thread empties.
 * SdlVideoSound pushes from the player's side; the mixer calls Hook for each buffer, which has the
 * active stream's Fill convert samples to the device's type. The stream's mutex keeps the two
 * sides apart, and active limits the sound to one SdlVideoSound at a time.
 */
#include "platform/media/sdl/sdl_video_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace lp {

namespace {

// The queue the audio thread drains. Fixed capacity (two seconds), so pushing never allocates.
struct Stream {
    std::mutex mutex;
    std::vector<float> ring;
    size_t head = 0, size = 0;
    bool paused = false;
    int channels = 2;
    bool floatSamples = false;

    void Push(const float* samples, size_t count) {
        std::lock_guard lock(mutex);
        // Here count means single samples, not frames. When the ring is full the rest of the new
        // samples is dropped and what was queued stays.
        for (size_t i = 0; i < count && size < ring.size(); ++i, ++size) ring[(head + size) % ring.size()] = samples[i];
    }
    // Fills the device buffer; silence where nothing is queued or while paused.
    void Fill(Uint8* out, int bytes) {
        std::lock_guard lock(mutex);
        const size_t sampleBytes = floatSamples ? sizeof(float) : sizeof(int16_t);
        const size_t count = static_cast<size_t>(bytes) / sampleBytes;
        for (size_t i = 0; i < count; ++i) {
            float v = 0.f;
            if (!paused && size > 0) {
                v = ring[head];
                head = (head + 1) % ring.size();
                --size;
            }
            if (floatSamples) {
                std::memcpy(out + i * sampleBytes, &v, sizeof v);
            } else {
                // 1.0 becomes 32767 and -1.0 becomes -32767; without the clamp a louder sample
                // would not fit int16_t.
                const auto s = static_cast<int16_t>(std::clamp(v, -1.f, 1.f) * 32767.f);
                std::memcpy(out + i * sampleBytes, &s, sizeof s);
            }
        }
    }
};

Stream* active = nullptr;  // the stream the hook drains; guarded by SDL_LockAudio

void Hook(void*, Uint8* out, int bytes) {
    if (active) active->Fill(out, bytes);
    else std::memset(out, 0, static_cast<size_t>(bytes));
}

class SdlVideoSound final : public VideoAudioSink {
public:
    SdlVideoSound(int frequency, int channels, bool floatSamples) : frequency_(frequency) {
        stream_.channels = channels;
        stream_.floatSamples = floatSamples;
        // At 44100 Hz in stereo this is 176400 floats. The stream is set up before the hook goes
        // in, since the audio thread may ask for samples at once.
        stream_.ring.assign(static_cast<size_t>(frequency) * static_cast<size_t>(channels) * 2, 0.f);
        SDL_LockAudio();
        active = &stream_;
        SDL_UnlockAudio();
        Mix_HookMusic(Hook, nullptr);
    }
    ~SdlVideoSound() override {
        // The hook comes off first, so that the mixer no longer calls it when stream_ is
        // destroyed.
        Mix_HookMusic(nullptr, nullptr);
        SDL_LockAudio();
        active = nullptr;
        SDL_UnlockAudio();
    }
    VideoAudioFormat format() const override { return {frequency_, stream_.channels}; }
    void Push(const float* samples, size_t frames) override {
        stream_.Push(samples, frames * static_cast<size_t>(stream_.channels));
    }
    void SetPaused(bool paused) override {
        std::lock_guard lock(stream_.mutex);
        stream_.paused = paused;
    }
    void Stop() override {
        std::lock_guard lock(stream_.mutex);
        // Empties the queue but leaves paused as it was.
        stream_.head = stream_.size = 0;
    }

private:
    int frequency_;
    Stream stream_;
};

}  // namespace

std::unique_ptr<VideoAudioSink> OpenSdlVideoSound(int frequency, int channels, bool floatSamples) {
    if (active) return nullptr;
    return std::make_unique<SdlVideoSound>(frequency, channels, floatSamples);
}

}  // namespace lp

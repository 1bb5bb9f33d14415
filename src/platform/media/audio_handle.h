#pragma once
// AudioHandle: a playing sound, as Play returns it. Empty when nothing was started (an
// unknown item); once the sound has ended (or its runtime has gone) it reads as not playing
// and ignores changes. Cheap to copy; holds nothing alive.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/engine/math/vector3.h"

namespace lp {

class AudioMixer;

struct VoiceId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a voice
};

class AudioHandle {
public:
    AudioHandle() = default;
    AudioHandle(std::nullptr_t) {}
    AudioHandle(std::weak_ptr<AudioMixer> mixer, VoiceId id) : mixer_(std::move(mixer)), id_(id) {}

    // A sound was started (it may have ended since).
    explicit operator bool() const { return id_.generation != 0; }
    bool operator==(std::nullptr_t) const { return id_.generation == 0; }

    bool isPlaying() const;  // false while paused
    bool isPaused() const;

    // The sound's own volume (0..1), on top of its item's.
    float volume() const;
    void SetVolume(float volume);
    // Playback rate: also how fast the sound runs through its clip, so a non-looping sound
    // ends after its remaining length / pitch.
    float pitch() const;
    void SetPitch(float pitch);
    // Seconds into the clip.
    double time() const;
    void SetTime(double seconds);
    void SetPaused(bool paused);

    // Where a positioned sound is (following its transform), and what reaches the output.
    Vector3 position() const;
    float effectiveVolume() const;  // item × sound × fade × distance
    float pan() const;

    // Now, or by fading the volume linearly to 0 over `fadeOutSeconds` first.
    void Stop(float fadeOutSeconds = 0);

    VoiceId id() const { return id_; }

private:
    std::shared_ptr<AudioMixer> Lock() const { return id_.generation ? mixer_.lock() : nullptr; }

    std::weak_ptr<AudioMixer> mixer_;
    VoiceId id_;
};

}  // namespace lp

#pragma once
// AudioMixer: the playing sounds of one runtime and their state, in runtime time. A sound
// started during frame N (or after it) runs from frame N+1 on: each frame moves it through
// its clip by the frame's unscaled delta × its pitch (the device plays in real time, whatever
// the time scale), so a non-looping sound of length D at pitch p stops after D / p seconds.
// A fade lowers the volume linearly to 0 over its time, then stops the sound. Positioned
// sounds follow their transform; spatial ones fade with distance from the listener (full
// volume within 1 unit, then 1 / distance) and pan by direction. The backend only follows
// what the mixer decides, so all of this behaves the same with no sound device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/math/vector3.h"
#include "platform/engine/ref.h"
#include "platform/media/audio_backend.h"
#include "platform/media/audio_handle.h"

namespace lp {

class AudioClipAsset;
class Logger;
class Transform;

struct AudioListener {
    Vector3 position;
    Vector3 right = Vector3::right;
};

struct AudioPlayRequest {
    int sound = -1;       // from Prepare; -1 runs silently
    double duration = 0;  // of the clip, at pitch 1
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool spatial = false;
    double offset = 0;                   // seconds into the clip
    const float* groupVolume = nullptr;  // read every frame; its owner stops the sound before it goes
    const void* owner = nullptr;         // what Stop(name) and IsPlaying(name) look for
    const void* group = nullptr;         // who started it (a manager's StopAll)
    bool positioned = false;
    Vector3 position;
    Ref<Transform> follow;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    using FrameClock = std::function<int64_t()>;

    AudioMixer(std::unique_ptr<AudioBackend> backend, Logger* log, FrameClock clock);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    AudioBackend& backend() { return *backend_; }

    // Decodes a clip for the backend once; -1 (reported once per file) plays silently.
    int Prepare(const AudioClipAsset& clip);

    AudioHandle Play(const AudioPlayRequest& request);
    // Once a frame, after the frame's scripts.
    void Advance(double dt, const AudioListener& listener);

    // By voice (what AudioHandle calls); a voice that has ended is ignored.
    bool IsPlaying(VoiceId id) const;
    bool IsPaused(VoiceId id) const;
    float Volume(VoiceId id) const;
    void SetVolume(VoiceId id, float volume);
    float Pitch(VoiceId id) const;
    void SetPitch(VoiceId id, float pitch);
    double Time(VoiceId id) const;
    void SetTime(VoiceId id, double seconds);
    void SetPaused(VoiceId id, bool paused);
    Vector3 Position(VoiceId id) const;
    float EffectiveVolume(VoiceId id) const;
    float Pan(VoiceId id) const;
    void Stop(VoiceId id, float fadeOutSeconds);

    // By owner or group.
    bool IsOwnerPlaying(const void* owner) const;
    void StopOwner(const void* owner, float fadeOutSeconds);
    void StopGroup(const void* group, float fadeOutSeconds);
    size_t activeCount() const { return voices_.size() - free_.size(); }

private:
    struct Voice {
        uint32_t generation = 1;
        bool active = false;
        bool paused = false;
        bool loop = false;
        bool spatial = false;
        bool positioned = false;
        int sound = -1;
        int output = -1;  // the backend's voice
        double duration = 0;
        double time = 0;
        float volume = 1;
        float pitch = 1;
        const float* groupVolume = nullptr;
        const void* owner = nullptr;
        const void* group = nullptr;
        Vector3 position;
        Ref<Transform> follow;
        int64_t runFrom = 0;     // the first frame that moves it on
        int64_t pausedAt = 0;    // the frame it was paused in
        double fadeTotal = 0;    // 0: not fading
        double fadeLeft = 0;
        float fadeFrom = 1;
        int64_t fadeStartFrame = 0;  // the frame the fade began in
        float gain = 0;  // what reaches the output
        float pan = 0;
        float sentGain = -1;
        float sentPan = 0;
    };

    template <class Self>
    static auto* FindIn(Self& self, VoiceId id);
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    void Finish(Voice& voice, uint32_t index);
    void UpdateGain(Voice& voice);
    void Restart(Voice& voice);

    std::unique_ptr<AudioBackend> backend_;
    Logger* log_;
    FrameClock clock_;
    AudioListener listener_;
    std::vector<Voice> voices_;
    std::vector<uint32_t> free_;
    std::unordered_map<std::string, int> sounds_;  // by file
};

}  // namespace lp

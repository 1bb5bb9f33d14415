#pragma once
// AudioBackend: what makes the sound. The mixer decides what plays, for how long and how
// loud (in runtime time); a backend only follows: it decodes clips once, starts a voice per
// playing sound, and applies gain, pan, pause and stop when told. Every call comes from the
// main thread.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/video_audio_sink.h"

namespace lp {

struct VoiceStart {
    double offset = 0;  // seconds into the clip
    float pitch = 1;    // playback rate; 2 plays an octave up in half the time
    bool loop = false;
    float gain = 1;     // 0..1
    float pan = 0;      // -1 left .. 1 right
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // "sdl (dummy)", "none", … for the log and for tests that need a particular output.
    virtual std::string name() const = 0;

    // Decodes a clip for playing; a sound id, or -1 with the reason in `problem`.
    virtual int Load(const std::filesystem::path& file, std::string& problem) = 0;
    // A voice id, or -1 when nothing can be heard (no device, no free voice).
    virtual int Play(int sound, const VoiceStart& start) = 0;
    virtual void SetGain(int voice, float gain, float pan) = 0;
    virtual void SetPaused(int voice, bool paused) = 0;
    // The voice id is free again afterwards.
    virtual void Stop(int voice) = 0;
    // Once a frame, after the mixer's changes.
    virtual void Update() {}
    // A stream for a clip's own sound; null when this output cannot take one now.
    virtual std::unique_ptr<VideoAudioSink> OpenStream() { return nullptr; }
};

// Plays nothing: used when no sound device can be opened, and by tools.
class NullAudioBackend final : public AudioBackend {
public:
    std::string name() const override { return "none"; }
    int Load(const std::filesystem::path&, std::string&) override { return nextSound_++; }
    int Play(int, const VoiceStart&) override { return -1; }
    void SetGain(int, float, float) override {}
    void SetPaused(int, bool) override {}
    void Stop(int) override {}

private:
    int nextSound_ = 0;
};

}  // namespace lp

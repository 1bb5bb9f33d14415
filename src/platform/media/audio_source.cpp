/*
 * Registers the component and drives one mixer voice through a handle. Play starts a voice from
 * the clip or resumes the paused one, and the other operations act on the same handle. The
 * position lives in the voice while it plays or is paused and in startTime_ otherwise, so time and
 * SetTime choose between the two.
 */
#include "platform/media/audio_source.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"
#include "platform/media/audio_system.h"

namespace lp {

namespace {
const auto registration =
    Register<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Property(
            "pitch", [](const AudioSource& s) { return s.pitch(); }, [](AudioSource& s, const float& p) { s.SetPitch(p); })
        .Property(
            "time", [](const AudioSource& s) { return s.time(); }, [](AudioSource& s, const double& t) { s.SetTime(t); })
        .StateProperty("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
        .Op("Play", &AudioSource::Play)
        .Op("Pause", &AudioSource::Pause)
        .Op("Stop", &AudioSource::Stop);
}  // namespace

void AudioSource::Play() {
    if (!awoken() || !isActiveAndEnabled()) {
        LogWarning("AudioSource on \"" + name() + "\" is not active and cannot play");
        return;
    }
    // Resuming comes before the clip check, so a paused sound goes on even if clip was changed or
    // cleared meanwhile.
    if (voice_.isPaused()) {
        voice_.SetPaused(false);
        return;
    }
    if (!clip) {
        LogWarning("AudioSource on \"" + name() + "\" has no clip to play");
        return;
    }
    // Read before the voice is stopped: a playing source restarts at 0, any other starts at
    // startTime_.
    const bool restart = voice_.isPlaying();
    voice_.Stop();
    AudioMixer& mixer = AudioSystem::Get().mixer();
    AudioPlayRequest request;
    request.sound = mixer.Prepare(*clip);
    request.duration = clip->duration;
    request.pitch = pitch_;
    request.loop = loop;
    request.offset = restart ? 0.0 : startTime_;
    // A pointer, not a copy, so later changes to volume can reach the running sound.
    request.groupVolume = &volume;
    request.owner = this;
    request.group = this;
    voice_ = mixer.Play(request);
    startTime_ = 0;
}

void AudioSource::Pause() { voice_.SetPaused(true); }

void AudioSource::Stop() {
    voice_.Stop();
    voice_ = {};
    startTime_ = 0;
}

double AudioSource::time() const {
    if (voice_.isPlaying() || voice_.isPaused()) return voice_.time();
    return voice_ ? 0.0 : startTime_;  // a sound that ran to its end is back at the start
}

void AudioSource::SetTime(double seconds) {
    seconds = std::max(seconds, 0.0);
    if (voice_.isPlaying() || voice_.isPaused()) {
        voice_.SetTime(seconds);
        return;
    }
    // An empty handle makes time() report startTime_ instead of the 0 of a finished sound.
    voice_ = {};
    // With a 3 s clip, 5 becomes 3; without a clip, 5 is kept.
    startTime_ = clip ? std::min(seconds, clip->duration) : seconds;
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = std::max(pitch, 0.01f);
    voice_.SetPitch(pitch_);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace lp

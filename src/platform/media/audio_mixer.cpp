/*
 * Keeps each sound's state in a slot of voices_ and moves it on by frame time, telling the backend
 * only the outcome. Play fills a slot and returns a handle; Advance then moves, fades and ends
 * voices once a frame, and UpdateGain works out what is heard. Timing never depends on the
 * backend: a voice whose output is -1 runs and ends like any other. Finish puts a slot on free_
 * for reuse and raises its generation, which is how Find rejects ids of sounds that have ended.
 */
#include "platform/media/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/engine/services/log.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_clip_asset.h"

namespace lp {

namespace {
// Ten deltas of 0.1 add up to 0.9999999999999999, which would otherwise hold a 1-second sound for
// another frame.
constexpr double kEndTolerance = 1e-6;  // sums of frame deltas must not miss the end
// A floor above 0 keeps time moving, so a sound given pitch 0 still ends: a 1-second clip takes
// 100 seconds.
constexpr float kMinPitch = 0.01f;
// Compared with the last value sent, not the last one computed, so a slow drift still gets through
// once it adds up.
constexpr float kSendThreshold = 1e-4f;

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
}  // namespace

// A null backend is replaced by the silent one, so backend_ can be used without a check.
AudioMixer::AudioMixer(std::unique_ptr<AudioBackend> backend, Logger* log, FrameClock clock)
    : backend_(backend ? std::move(backend) : std::make_unique<NullAudioBackend>()),
      log_(log),
      clock_(clock ? std::move(clock) : [] { return int64_t{0}; }) {
    voices_.reserve(64);
    free_.reserve(64);
}

AudioMixer::~AudioMixer() {
    for (Voice& voice : voices_)
        if (voice.active && voice.output >= 0) backend_->Stop(voice.output);
}

// The result is stored even when it is -1, so a bad file is tried and reported only once.
int AudioMixer::Prepare(const AudioClipAsset& clip) {
    const std::string& key = clip.file.native();  // no copy: this runs on every play
    if (auto it = sounds_.find(key); it != sounds_.end()) return it->second;
    std::string problem;
    const int sound = backend_->Load(clip.file, problem);
    if (sound < 0 && log_)
        log_->Warning("Audio: \"" + clip.path + "\" cannot be decoded for output (" + problem + "); it plays silently");
    sounds_.emplace(key, sound);
    return sound;
}

// ---- voices ---------------------------------------------------------------------------------

template <class Self>
auto* AudioMixer::FindIn(Self& self, VoiceId id) {
    using V = std::conditional_t<std::is_const_v<Self>, const Voice, Voice>;
    // Generation 0 marks an empty handle. A slot that has been reused has a higher generation than
    // the old id, so the lookup fails instead of reaching someone else's sound.
    if (id.generation == 0 || id.index >= self.voices_.size()) return static_cast<V*>(nullptr);
    V& voice = self.voices_[id.index];
    return voice.active && voice.generation == id.generation ? &voice : static_cast<V*>(nullptr);
}

AudioMixer::Voice* AudioMixer::Find(VoiceId id) { return FindIn(*this, id); }
const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const { return FindIn(*this, id); }

AudioHandle AudioMixer::Play(const AudioPlayRequest& request) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(voices_.size());
        voices_.emplace_back();
    }
    Voice& voice = voices_[index];
    const uint32_t generation = voice.generation;
    // Wipes everything the slot's former sound left behind, fade and pause included; only the
    // generation is carried over, since old ids are told apart by it.
    voice = Voice{};
    voice.generation = generation;
    voice.active = true;
    voice.loop = request.loop;
    voice.spatial = request.spatial;
    voice.positioned = request.positioned || request.follow.alive();
    voice.sound = request.sound;
    // The length is made non-negative first because std::clamp on the next line needs its bounds
    // in order.
    voice.duration = std::max(0.0, request.duration);
    voice.time = std::clamp(request.offset, 0.0, voice.duration);
    voice.volume = Clamp01(request.volume);
    voice.pitch = std::max(request.pitch, kMinPitch);
    voice.groupVolume = request.groupVolume;
    voice.owner = request.owner;
    voice.group = request.group;
    voice.position = request.follow.alive() ? request.follow->position() : request.position;
    voice.follow = request.follow;
    // A sound started in frame 10 first moves in frame 11, whether Play came before or after that
    // frame's Advance.
    voice.runFrom = clock_() + 1;
    // Has to precede the backend's Play, which takes the gain and pan. The output is still -1, so
    // nothing is sent from here.
    UpdateGain(voice);
    if (voice.sound >= 0)
        voice.output = backend_->Play(voice.sound, {voice.time, voice.pitch, voice.loop, voice.gain, voice.pan});
    voice.sentGain = voice.gain;
    voice.sentPan = voice.pan;
    return AudioHandle(weak_from_this(), {index, generation});
}

// Ends a voice at once and makes its ids stale. The vector never shrinks, so the indices of other
// voices stay valid.
void AudioMixer::Finish(Voice& voice, uint32_t index) {
    if (voice.output >= 0) backend_->Stop(voice.output);
    voice.output = -1;
    voice.active = false;
    voice.follow.reset();
    // On wrap-around 0 is skipped, because it means "no voice".
    if (++voice.generation == 0) voice.generation = 1;
    free_.push_back(index);
}

// Multiplies the parts together: item 0.5, sound 0.8, halfway through a fade from 1, and 4 units
// away gives 0.5 × 0.8 × 0.5 / 4 = 0.05.
void AudioMixer::UpdateGain(Voice& voice) {
    // The item's volume is clamped here because it is read through a pointer and can be set to any
    // value while the sound plays.
    float gain = Clamp01(voice.groupVolume ? *voice.groupVolume : 1.f) * voice.volume;
    if (voice.fadeTotal > 0) gain *= voice.fadeFrom * static_cast<float>(std::max(0.0, voice.fadeLeft / voice.fadeTotal));
    float pan = 0;
    if (voice.spatial && voice.positioned) {
        const Vector3 offset = voice.position - listener_.position;
        const float distance = offset.magnitude();
        if (distance > 1.f) gain /= distance;
        // The cosine between the sound's direction and the listener's right: 0 straight ahead or
        // behind, 1 fully right. Almost at the listener there is no usable direction, so the pan
        // stays centred and the division by a tiny distance is avoided.
        if (distance > 1e-4f) pan = std::clamp(Vector3::Dot(offset / distance, listener_.right), -1.f, 1.f);
    }
    voice.gain = gain;
    voice.pan = pan;
    if (voice.output < 0) return;
    if (std::abs(gain - voice.sentGain) > kSendThreshold || std::abs(pan - voice.sentPan) > kSendThreshold) {
        backend_->SetGain(voice.output, gain, pan);
        voice.sentGain = gain;
        voice.sentPan = pan;
    }
}

// The backend starts again from the voice's time (a new pitch or position).
void AudioMixer::Restart(Voice& voice) {
    if (voice.sound < 0) return;
    // The backend has no call to seek or change pitch, so the old output is stopped and a new one
    // started.
    if (voice.output >= 0) backend_->Stop(voice.output);
    voice.output = backend_->Play(voice.sound, {voice.time, voice.pitch, voice.loop, voice.gain, voice.pan});
    voice.sentGain = voice.gain;
    voice.sentPan = voice.pan;
    // The new output starts out playing, so a paused voice must have its pause applied again.
    if (voice.paused && voice.output >= 0) backend_->SetPaused(voice.output, true);
}

// Takes the new listener before the loop, so all gains of a frame are worked out from the same
// place.
void AudioMixer::Advance(double dt, const AudioListener& listener) {
    const int64_t frame = clock_();
    listener_ = listener;
    // Also turns NaN into 0, which would otherwise stick in a voice's time.
    if (!(dt > 0)) dt = 0;
    for (uint32_t i = 0; i < voices_.size(); ++i) {
        Voice& voice = voices_[i];
        if (!voice.active) continue;
        if (voice.follow.set())
            if (Transform* target = voice.follow.get()) voice.position = target->position();
        // A voice paused during this frame still ran for the part before the pause.
        const bool runs = frame >= voice.runFrom && (!voice.paused || voice.pausedAt == frame);
        // Running decides only whether time and fade move on; a paused or just started voice still
        // gets its position and gain below.
        if (runs) {
            voice.time += dt * voice.pitch;
            if (voice.loop) {
                // fmod keeps the overshoot: in a 2-second loop, 2.03 becomes 0.03. A loop of
                // length 0 is left out, as fmod by 0 gives NaN.
                if (voice.duration > 0 && voice.time >= voice.duration) voice.time = std::fmod(voice.time, voice.duration);
            } else if (voice.time >= voice.duration - kEndTolerance) {
                // Only marks the slot and lists it as free, so the loop's indices hold; the
                // continue keeps the ended voice away from UpdateGain.
                Finish(voice, i);
                continue;
            }
            // A fade asked for in frame N first counts down in frame N+1, as a new sound does. It
            // uses plain dt, so pitch does not shorten it.
            if (voice.fadeTotal > 0 && frame > voice.fadeStartFrame) {
                voice.fadeLeft -= dt;
                if (voice.fadeLeft <= kEndTolerance) {
                    Finish(voice, i);
                    continue;
                }
            }
        }
        UpdateGain(voice);
    }
    backend_->Update();
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice && !voice->paused;
}

bool AudioMixer::IsPaused(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice && voice->paused;
}

float AudioMixer::Volume(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? voice->volume : 0.f;
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    if (Voice* voice = Find(id)) {
        voice->volume = Clamp01(volume);
        // Applied now rather than at the next Advance, so EffectiveVolume reads right within the
        // same frame.
        UpdateGain(*voice);
    }
}

float AudioMixer::Pitch(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? voice->pitch : 0.f;
}

void AudioMixer::SetPitch(VoiceId id, float pitch) {
    Voice* voice = Find(id);
    pitch = std::max(pitch, kMinPitch);
    // An equal pitch returns early, since Restart would needlessly interrupt the output. The floor
    // is applied first, so repeated calls with 0 count as equal.
    if (!voice || voice->pitch == pitch) return;
    voice->pitch = pitch;
    Restart(*voice);
}

double AudioMixer::Time(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? voice->time : 0.0;
}

void AudioMixer::SetTime(VoiceId id, double seconds) {
    Voice* voice = Find(id);
    if (!voice) return;
    if (!(seconds > 0)) seconds = 0;
    // A loop wraps, so 5 seconds into a 2-second clip lands at 1. Without looping the time stops
    // at the end, and the sound finishes on its next running frame.
    if (voice->loop && voice->duration > 0) seconds = std::fmod(seconds, voice->duration);
    voice->time = std::min(seconds, voice->duration);
    Restart(*voice);
}

void AudioMixer::SetPaused(VoiceId id, bool paused) {
    Voice* voice = Find(id);
    if (!voice || voice->paused == paused) return;
    voice->paused = paused;
    // Paused in frame 20 and resumed in frame 30, a voice runs through frame 20 and then again
    // from frame 31.
    if (paused) voice->pausedAt = clock_();
    else voice->runFrom = std::max(voice->runFrom, clock_() + 1);  // this frame was spent paused
    if (voice->output >= 0) backend_->SetPaused(voice->output, paused);
}

Vector3 AudioMixer::Position(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? voice->position : Vector3{};
}

float AudioMixer::EffectiveVolume(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? voice->gain : 0.f;
}

float AudioMixer::Pan(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? voice->pan : 0.f;
}

void AudioMixer::Stop(VoiceId id, float fadeOutSeconds) {
    Voice* voice = Find(id);
    if (!voice) return;
    // A fade counts down only while the voice runs, so a paused one would never finish fading; it
    // is ended at once instead.
    if (!(fadeOutSeconds > 0) || voice->paused) {
        Finish(*voice, id.index);
        return;
    }
    if (voice->fadeTotal > 0 && voice->fadeLeft <= fadeOutSeconds) return;  // already ends sooner
    // The new fade starts from the level the old one has reached: with half of a fade from 1 left,
    // it starts at 0.5, and the volume does not jump back up.
    voice->fadeFrom = voice->fadeTotal > 0 ? voice->fadeFrom * static_cast<float>(voice->fadeLeft / voice->fadeTotal) : 1.f;
    voice->fadeTotal = voice->fadeLeft = fadeOutSeconds;
    voice->fadeStartFrame = clock_();
}

// ---- groups ---------------------------------------------------------------------------------

bool AudioMixer::IsOwnerPlaying(const void* owner) const {
    // The active test matters because a finished slot keeps its old owner pointer until it is
    // reused.
    return std::any_of(voices_.begin(), voices_.end(),
                       [owner](const Voice& v) { return v.active && !v.paused && v.owner == owner; });
}

void AudioMixer::StopOwner(const void* owner, float fadeOutSeconds) {
    // Stop may finish voices but never adds or removes slots, so walking by index is sound. The id
    // is built from the slot's current generation, so Find accepts it.
    for (uint32_t i = 0; i < voices_.size(); ++i)
        if (voices_[i].active && voices_[i].owner == owner) Stop({i, voices_[i].generation}, fadeOutSeconds);
}

// Same walk, matched on who started the sound; with a fade of 0 no voice of the group is left when
// it returns.
void AudioMixer::StopGroup(const void* group, float fadeOutSeconds) {
    for (uint32_t i = 0; i < voices_.size(); ++i)
        if (voices_[i].active && voices_[i].group == group) Stop({i, voices_[i].generation}, fadeOutSeconds);
}

}  // namespace lp

/*
 * Forwards calls to the mixer that owns the sound, naming it by voice id. Lock keeps the mixer
 * alive for just the one call and gives null for an empty handle or a mixer that has gone; queries
 * then return a neutral value and changes do nothing. The mixer checks the id's generation itself,
 * so a handle to an ended sound acts the same way.
 */
#include "platform/media/audio_handle.h"

#include "platform/media/audio_mixer.h"

namespace lp {

bool AudioHandle::isPlaying() const {
    auto mixer = Lock();
    return mixer && mixer->IsPlaying(id_);
}

bool AudioHandle::isPaused() const {
    auto mixer = Lock();
    return mixer && mixer->IsPaused(id_);
}

float AudioHandle::volume() const {
    auto mixer = Lock();
    return mixer ? mixer->Volume(id_) : 0.f;
}

void AudioHandle::SetVolume(float volume) {
    if (auto mixer = Lock()) mixer->SetVolume(id_, volume);
}

float AudioHandle::pitch() const {
    auto mixer = Lock();
    return mixer ? mixer->Pitch(id_) : 0.f;
}

void AudioHandle::SetPitch(float pitch) {
    if (auto mixer = Lock()) mixer->SetPitch(id_, pitch);
}

double AudioHandle::time() const {
    auto mixer = Lock();
    return mixer ? mixer->Time(id_) : 0.0;
}

void AudioHandle::SetTime(double seconds) {
    if (auto mixer = Lock()) mixer->SetTime(id_, seconds);
}

void AudioHandle::SetPaused(bool paused) {
    if (auto mixer = Lock()) mixer->SetPaused(id_, paused);
}

Vector3 AudioHandle::position() const {
    auto mixer = Lock();
    return mixer ? mixer->Position(id_) : Vector3{};
}

float AudioHandle::effectiveVolume() const {
    auto mixer = Lock();
    return mixer ? mixer->EffectiveVolume(id_) : 0.f;
}

float AudioHandle::pan() const {
    auto mixer = Lock();
    return mixer ? mixer->Pan(id_) : 0.f;
}

// A paused sound, or a fade of 0, ends within this call; otherwise the handle still reads as
// playing until the fade has run out.
void AudioHandle::Stop(float fadeOutSeconds) {
    if (auto mixer = Lock()) mixer->Stop(id_, fadeOutSeconds);
}

}  // namespace lp

/*
 * Applies the page's on, off and lost states to its sound icons and to the gaze reticle. Awake
 * collects the icons and Start gives each one this experience as its control, so the list must be
 * filled first.
 */
#include "app/ar/experiences/audio_experience.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"

namespace lp {

void AudioExperience::Awake() { audioArray_.Find(*this); }

void AudioExperience::Start() {
    audioArray_.ForEach([this](InteractiveItem&, IAudioItem& audio) { audio.SetAudioControl(this); });
}

void AudioExperience::TurnOffCurrentAudio() {
    // Asks each icon whether it is playing instead of remembering a current one, so no separate
    // state can go stale.
    audioArray_.ForEach([](InteractiveItem&, IAudioItem& audio) {
        if (audio.audioPlaying()) audio.TurnOffAudio();
    });
}

void AudioExperience::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    audioArray_.SetActive(true);
}

void AudioExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    // Playing icons are stopped while their objects are still active, then hidden.
    TurnOffCurrentAudio();
    audioArray_.SetActive(false);
}

void AudioExperience::TargetLostBehavior() {
    GazeReticle::ToggleInstance(false);
    audioArray_.ForEach([](InteractiveItem& item, IAudioItem&) { item.TargetLost(); });
}

namespace {
[[maybe_unused]] const auto registration = Register<AudioExperience>("AudioExperience")
    .About("A page of sound icons (the InteractiveAudios below it), one sound at a time")
    .Base<AudioItemHost>()
    .StateProperty("audioArray", [](const AudioExperience& e) { return e.audioArray().items(); });
}  // namespace

}  // namespace lp

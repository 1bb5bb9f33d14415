#pragma once
// AudioSource: plays one clip from its object, on the mixer's timing rules.
//   Play()   resumes after Pause(); restarts a playing source; else starts at `time`
//   Pause()  keeps the position;  Stop()  ends it and puts `time` back to 0
// With playOnAwake it plays each time it is enabled; disabling it stops it. An inactive or
// disabled source cannot play (a warning says so). `volume` applies while it plays.
#include <memory>

#include "platform/engine/component.h"
#include "platform/media/audio_clip_asset.h"
#include "platform/media/audio_handle.h"

namespace lp {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClipAsset> clip;
    bool loop = false;
    float volume = 1;
    bool playOnAwake = true;

    void Play();
    void Pause();
    void Stop();
    bool isPlaying() const { return voice_.isPlaying(); }
    bool isPaused() const { return voice_.isPaused(); }

    // Seconds into the clip.
    double time() const;
    void SetTime(double seconds);
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioHandle voice_;
    double startTime_ = 0;  // where the next Play starts
    float pitch_ = 1;
};

}  // namespace lp

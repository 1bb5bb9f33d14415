#pragma once
// AudioSystem: the sound of one runtime (Runtime::Global): the mixer and its output, moved on
// once a frame in the render phase (after LateUpdate, so followed transforms have their final
// place) with the main camera as the listener. The output opens on first use.
#include <memory>
#include <string>

#include "platform/media/audio_backend.h"
#include "platform/media/audio_mixer.h"

namespace lp {

class Runtime;

class AudioSystem {
public:
    AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The current runtime's.
    static AudioSystem& Get();

    // Opens the SDL output the first time.
    AudioMixer& mixer();
    // Puts another output in place (tools, tests); sounds playing on the old one end.
    void UseBackend(std::unique_ptr<AudioBackend> backend);
    std::string backendName() { return mixer().backend().name(); }

private:
    void Frame();

    Runtime& runtime_;
    std::shared_ptr<AudioMixer> mixer_;
};

}  // namespace lp

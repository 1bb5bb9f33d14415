#include "platform/media/audio_system.h"

#include "platform/engine/render/camera.h"
#include "platform/engine/runtime.h"
#include "platform/media/sdl/sdl_audio_backend.h"

namespace lp {

AudioSystem::AudioSystem() : runtime_(Runtime::Current()) {
    runtime_.AddPhaseHook(Phase::Render, HookOrder::Audio, [this] { Frame(); });
    // Clips' own sound goes to the same output as the items (unless an output is installed already).
    auto& videoSound = runtime_.Global<VideoAudioOutput>().open;
    if (!videoSound) videoSound = [this] { return mixer().backend().OpenStream(); };
}

AudioSystem& AudioSystem::Get() { return Global<AudioSystem>(); }

AudioMixer& AudioSystem::mixer() {
    if (!mixer_) UseBackend(OpenSdlAudioBackend(runtime_.log()));
    return *mixer_;
}

void AudioSystem::UseBackend(std::unique_ptr<AudioBackend> backend) {
    mixer_.reset();  // the old output closes before the new one opens
    Runtime* runtime = &runtime_;
    mixer_ = std::make_shared<AudioMixer>(std::move(backend), &runtime_.log(), [runtime] { return runtime->frame(); });
}

void AudioSystem::Frame() {
    if (!mixer_) return;
    AudioListener listener;
    if (Camera* camera = Camera::main()) {
        listener.position = camera->transform()->position();
        listener.right = camera->transform()->right();
    }
    mixer_->Advance(runtime_.time().unscaledDeltaTime, listener);
}

}  // namespace lp

#pragma once
// A playing clip's own sound on the SDL output: queued float samples mixed in through
// SDL_mixer's music hook (the item sounds use channels, so the hook is free). One clip at a
// time has sound; another clip opened meanwhile gets none.
#include <memory>

#include "platform/media/video_audio_sink.h"

namespace lp {

// Null when another clip holds the stream. `frequency` and `channels` are the device's.
std::unique_ptr<VideoAudioSink> OpenSdlVideoSound(int frequency, int channels, bool floatSamples);

}  // namespace lp

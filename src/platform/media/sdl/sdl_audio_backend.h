#pragma once
// The sound output through SDL2_mixer. Opens the default device; with none (a headless
// machine) and no SDL_AUDIODRIVER chosen, it falls back to SDL's dummy driver, and if SDL
// cannot open at all, to the null backend (said once in the log). Clips are decoded whole
// into the device's format (Mix_LoadWAV_RW reads WAV, OGG and MP3); each playing sound has a
// mixer channel of its own (more are allocated as needed); pitch resamples the clip.
// One device per process: a second runtime alive at the same time plays silently.
#include <memory>

#include "platform/media/audio_backend.h"

namespace lp {

class Logger;

std::unique_ptr<AudioBackend> OpenSdlAudioBackend(Logger& log);

}  // namespace lp

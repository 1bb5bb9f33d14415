/*
 * Plays decoded clips on SDL_mixer channels, with the channel number as the voice handle. Load
 * keeps a clip as a chunk and returns its index; Play takes that index, gets the PCM for the
 * wanted pitch, points the channel's own chunk view at it and starts the channel. The views own no
 * samples, so clips and their resampled copies must outlive the playing. A voice stays taken until
 * Stop, even after its sound has run out, and Update must keep being called to turn a looping
 * voice started midway into a loop of the whole clip.
 */
#include "platform/media/sdl/sdl_audio_backend.h"
#include "platform/media/sdl/sdl_video_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/engine/services/log.h"
#include "platform/media/sdl/pcm_resample.h"

namespace lp {

namespace {

constexpr int kFrequency = 44100;
constexpr int kBufferFrames = 1024;
constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 1024;
constexpr size_t kMostVariants = 8;  // resampled copies kept per clip

int openBackends = 0;  // one device per process

// Leaves nothing open on failure: the audio subsystem is shut again when the mixer cannot open, so
// a second try with another driver starts afresh. After success, the destructor of SdlAudioBackend
// closes both.
bool OpenDevice(std::string& problem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        problem = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

PcmLayout LayoutOf(Uint16 format, int channels) {
    PcmLayout layout;
    layout.channels = channels;
    // Filled in for the Other kind as well: 32-bit integers in stereo give 8 bytes a frame, which
    // is all ResamplePcm needs to copy whole frames.
    layout.bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    if (format == AUDIO_S16SYS) layout.kind = PcmSampleKind::Int16;
    else if (format == AUDIO_F32SYS) layout.kind = PcmSampleKind::Float32;
    else layout.kind = PcmSampleKind::Other;
    return layout;
}

class SdlAudioBackend final : public AudioBackend {
public:
    SdlAudioBackend() {
        ++openBackends;
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
        int frequency = kFrequency, channels = 2;
        Uint16 format = AUDIO_S16SYS;
        // Asks what the device really runs at, which may differ from the request. Play offsets,
        // resampling and the video sound all count in these values.
        Mix_QuerySpec(&frequency, &format, &channels);
        frequency_ = frequency;
        layout_ = LayoutOf(format, channels);
        const char* driver = SDL_GetCurrentAudioDriver();
        name_ = std::string("sdl (") + (driver ? driver : "?") + ")";
        GrowChannels(kFirstChannels);
    }

    ~SdlAudioBackend() override {
        // Halted first, because the channels read the chunks freed next and the resampled copies
        // that go with sounds_.
        Mix_HaltChannel(-1);
        for (Sound& sound : sounds_) Mix_FreeChunk(sound.chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        --openBackends;
    }

    std::string name() const override { return name_; }

    std::unique_ptr<VideoAudioSink> OpenStream() override {
        return OpenSdlVideoSound(frequency_, layout_.channels, layout_.kind == PcmSampleKind::Float32);
    }

    int Load(const std::filesystem::path& file, std::string& problem) override {
        SDL_RWops* io = SDL_RWFromFile(file.c_str(), "rb");
        // The 1 hands io over to the mixer, which closes it whether or not the decoding works.
        Mix_Chunk* chunk = io ? Mix_LoadWAV_RW(io, 1) : nullptr;
        if (!chunk) {
            problem = Mix_GetError();
            return -1;
        }
        sounds_.push_back({chunk, {}});
        return static_cast<int>(sounds_.size() - 1);
    }

    // Returns the channel number, or -1 for an unknown sound, an empty clip, a one-shot that would
    // start past its end, no free channel or a mixer failure. The slot turns busy only after the
    // mixer has accepted the chunk, so a failed start leaves it free.
    int Play(int sound, const VoiceStart& start) override {
        if (sound < 0 || static_cast<size_t>(sound) >= sounds_.size()) return -1;
        const Pcm pcm = PcmFor(sounds_[static_cast<size_t>(sound)], start.pitch);
        const size_t frameBytes = layout_.frameBytes();
        // A pitch of 0 or less gives an empty copy and ends here, before the division below.
        if (pcm.bytes < frameBytes) return -1;
        // Clip seconds → frames of this (possibly resampled) copy.
        const double frame = start.offset * frequency_ / static_cast<double>(start.pitch);
        // At 44100 Hz, an offset of 1 second with pitch 2 is frame 22050, or byte 88200 with
        // 4-byte frames. Counting in whole frames keeps the left and right samples in their
        // places.
        size_t offset = static_cast<size_t>(std::max(0.0, std::floor(frame))) * frameBytes;
        if (offset + frameBytes > pcm.bytes) {
            if (!start.loop) return -1;
            offset = 0;
        }
        const int channel = FreeChannel();
        if (channel < 0) return -1;
        Channel& slot = channels_[static_cast<size_t>(channel)];
        slot.pcm = pcm;
        slot.sound = sound;
        slot.relooping = start.loop && offset > 0;  // the tail first, then the whole clip looped
        slot.pan = 0;
        Mix_Chunk& view = *slot.view;
        view.allocated = 0;
        view.abuf = const_cast<Uint8*>(pcm.data) + offset;
        view.alen = static_cast<Uint32>(pcm.bytes - offset);
        view.volume = MIX_MAX_VOLUME;
        Mix_Volume(channel, VolumeOf(start.gain));
        // -1 loops without end and 0 plays once. A looping voice that starts midway gets 0 here,
        // and Update starts its endless loop when the tail is done.
        if (Mix_PlayChannel(channel, &view, start.loop && offset == 0 ? -1 : 0) < 0) return -1;
        slot.busy = true;
        ApplyPan(channel, start.pan);
        return channel;
    }

    void SetGain(int voice, float gain, float pan) override {
        if (!Owns(voice)) return;
        Mix_Volume(voice, VolumeOf(gain));
        ApplyPan(voice, pan);
    }

    void SetPaused(int voice, bool paused) override {
        if (!Owns(voice)) return;
        if (paused) Mix_Pause(voice);
        else Mix_Resume(voice);
    }

    void Stop(int voice) override {
        if (!Owns(voice)) return;
        // Halted before busy is cleared: from then on the slot can be given out again and its copy
        // dropped by DropUnusedVariant.
        Mix_HaltChannel(voice);
        channels_[static_cast<size_t>(voice)].busy = false;
        channels_[static_cast<size_t>(voice)].relooping = false;
    }

    void Update() override {
        for (size_t i = 0; i < channels_.size(); ++i) {
            Channel& slot = channels_[i];
            const int channel = static_cast<int>(i);
            // The view may be changed below only because the channel has stopped reading it. A
            // paused channel still counts as playing, so a paused tail is not cut short.
            if (!slot.busy || !slot.relooping || Mix_Playing(channel)) continue;
            slot.relooping = false;
            slot.view->abuf = const_cast<Uint8*>(slot.pcm.data);
            slot.view->alen = static_cast<Uint32>(slot.pcm.bytes);
            const float pan = slot.pan;
            slot.pan = 0;  // effects go when a channel ends
            if (Mix_PlayChannel(channel, slot.view.get(), -1) >= 0) ApplyPan(channel, pan);
        }
    }

private:
    // Points into a chunk or a Variant without owning it. DropUnusedVariant compares data to learn
    // which copy a channel plays.
    struct Pcm {
        const Uint8* data = nullptr;
        size_t bytes = 0;
    };
    // The buffer of pcm stays where it is when variants are added or erased, since moving a
    // std::vector keeps its storage. Channels hold pointers into it and rely on that.
    struct Variant {
        float pitch = 1;
        std::vector<uint8_t> pcm;
        uint64_t lastUse = 0;
    };
    struct Sound {
        Mix_Chunk* chunk = nullptr;
        std::vector<Variant> variants;
    };
    struct Channel {
        std::unique_ptr<Mix_Chunk> view;  // in place while the mixer thread reads it
        Pcm pcm;
        int sound = -1;
        bool busy = false;
        bool relooping = false;
        float pan = 0;
    };

    static int VolumeOf(float gain) {
        // A gain of 0.5 gives 64 of 128; gains outside 0 to 1 are clamped.
        return static_cast<int>(std::lround(std::clamp(gain, 0.f, 1.f) * MIX_MAX_VOLUME));
    }

    // Turns away the -1 of a failed Play and voices already stopped. A caller must forget a voice
    // after Stop, since the next Play may return the same number.
    bool Owns(int voice) const {
        return voice >= 0 && static_cast<size_t>(voice) < channels_.size() && channels_[static_cast<size_t>(voice)].busy;
    }

    void ApplyPan(int channel, float pan) {
        Channel& slot = channels_[static_cast<size_t>(channel)];
        if (std::abs(pan - slot.pan) < 1e-3f) return;
        slot.pan = pan;
        // Pan 0.5 gives left 128 and right 255: the far side gets quieter, the near side never
        // louder. Pan must lie within -1 to 1, or a side falls below 0 and does not fit a Uint8.
        const auto left = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f - pan)));
        const auto right = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f + pan)));
        Mix_SetPanning(channel, left, right);  // 255, 255 removes the effect
    }

    // The count must not be lower than the present one, or the mixer would give up channels that
    // channels_ still lists.
    void GrowChannels(int count) {
        Mix_AllocateChannels(count);
        while (channels_.size() < static_cast<size_t>(count)) {
            Channel slot;
            slot.view = std::make_unique<Mix_Chunk>();
            channels_.push_back(std::move(slot));
        }
    }

    int FreeChannel() {
        for (size_t i = 0; i < channels_.size(); ++i)
            if (!channels_[i].busy) return static_cast<int>(i);
        const int count = static_cast<int>(channels_.size());
        if (count >= kMostChannels) return -1;
        // Doubles from 32 up to 1024. The old count is then the index of the first new slot.
        GrowChannels(std::min(count * 2, kMostChannels));
        return count;
    }

    // The clip's PCM as played at `pitch`: the decoded chunk, or a resampled copy made once.
    Pcm PcmFor(Sound& sound, float pitch) {
        if (std::abs(pitch - 1.f) < 1e-3f) return {sound.chunk->abuf, sound.chunk->alen};
        // Pitches are matched to three decimals, so 1.2496 and 1.2504 share the copy made for 1.25
        // and small changes do not fill the cache.
        const float key = std::round(pitch * 1000.f) / 1000.f;
        ++useCounter_;
        for (Variant& variant : sound.variants)
            if (variant.pitch == key) {
                variant.lastUse = useCounter_;
                return {variant.pcm.data(), variant.pcm.size()};
            }
        if (sound.variants.size() >= kMostVariants) DropUnusedVariant(sound);
        sound.variants.push_back({key, ResamplePcm(sound.chunk->abuf, sound.chunk->alen, layout_, key), useCounter_});
        const Variant& made = sound.variants.back();
        return {made.pcm.data(), made.pcm.size()};
    }

    // The least recently used copy no channel is playing.
    void DropUnusedVariant(Sound& sound) {
        auto inUse = [&](const Variant& v) {
            return std::any_of(channels_.begin(), channels_.end(),
                               [&](const Channel& c) { return c.busy && c.pcm.data == v.pcm.data(); });
        };
        auto oldest = sound.variants.end();
        for (auto it = sound.variants.begin(); it != sound.variants.end(); ++it)
            if (!inUse(*it) && (oldest == sound.variants.end() || it->lastUse < oldest->lastUse)) oldest = it;
        // When every copy is being played none is dropped, and the clip goes over kMostVariants
        // rather than lose samples the mixer is reading.
        if (oldest != sound.variants.end()) sound.variants.erase(oldest);
    }

    std::string name_;
    int frequency_ = kFrequency;
    PcmLayout layout_;
    std::vector<Sound> sounds_;
    std::vector<Channel> channels_;
    uint64_t useCounter_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenSdlAudioBackend(Logger& log) {
    if (openBackends > 0) {
        log.Warning("Audio: the sound device is already in use by another runtime; this one plays silently");
        return std::make_unique<NullAudioBackend>();
    }
    std::string problem;
    bool open = OpenDevice(problem);
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (!open && (!chosen || !*chosen)) {
        // A machine without sound hardware: keep the mixing (and its timing) but discard the output.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The second OpenDevice may overwrite problem, so the first reason is kept for the log.
        const std::string firstProblem = problem;
        open = OpenDevice(problem);
        if (open) log.Info("Audio: no sound device (" + firstProblem + "); using SDL's dummy output");
    }
    if (!open) {
        log.Warning("Audio: cannot open the sound output (" + problem + "); sounds play silently");
        return std::make_unique<NullAudioBackend>();
    }
    return std::make_unique<SdlAudioBackend>();
}

}  // namespace lp

#pragma once
// Test media made at run time with the ffmpeg command (nothing large is committed): tones,
// video clips, and damaged copies of them for the error paths. Every maker throws
// std::runtime_error naming the command when ffmpeg fails.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lp::test {

enum class SoundFormat { Wav, Ogg, Mp3 };

// Runs the ffmpeg command with these arguments (no shell; -y and quiet logging are added);
// throws std::runtime_error with ffmpeg's own message when it fails.
void RunFfmpeg(std::vector<std::string> args);

// SDL has no sound card to open on a test machine: its dummy driver, unless the environment
// already chose one. Call before the first sound plays.
void UseDummyAudioUnlessSet();

// ".wav", ".ogg", ".mp3".
const char* ExtensionOf(SoundFormat format);

// A sine tone of `seconds` at 44.1 kHz, mono unless `channels` says otherwise.
void MakeTone(const std::filesystem::path& path, double seconds, SoundFormat format, int frequency = 440,
              int channels = 1);

// An H.264 test picture (.mp4), with a 440 Hz AAC track when `withAudio`. One key frame a
// second, so seeking tests have something to find.
void MakeClip(const std::filesystem::path& path, double seconds, int width, int height, int fps, bool withAudio);

// A copy of `source` keeping only the first `keepFraction` of its bytes.
void WriteTruncated(const std::filesystem::path& source, const std::filesystem::path& target, double keepFraction);

// `count` random bytes (the same for the same seed).
void WriteRandomBytes(const std::filesystem::path& path, size_t count, uint32_t seed = 1);

// Overwrites `count` bytes of a file with random ones, starting `atFraction` into it.
void CorruptBytes(const std::filesystem::path& path, double atFraction, size_t count, uint32_t seed = 1);

}  // namespace lp::test

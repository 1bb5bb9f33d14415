#pragma once
// Media a benchmark makes at start, with no tool outside the project: sine tones as WAV files
// and small H.264 clips through the project's own VideoWriter.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/video_writer.h"

namespace lp::bench {

inline void WriteLe(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A mono 16-bit 44.1 kHz sine.
inline void WriteTone(const std::filesystem::path& path, double seconds, double frequency) {
    const auto frames = static_cast<uint32_t>(seconds * 44100);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    WriteLe(out, 36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2);  // PCM
    WriteLe(out, 1, 2);  // mono
    WriteLe(out, 44100, 4);
    WriteLe(out, 44100 * 2, 4);
    WriteLe(out, 2, 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        WriteLe(out, static_cast<uint16_t>(static_cast<int16_t>(4000 * std::sin(2 * M_PI * frequency * i / 44100))), 2);
}

// A silent clip of `frames` frames whose colour moves on every frame. False, with the reason,
// when the writer fails.
inline bool WriteClip(const std::filesystem::path& path, int width, int height, int fps, int frames, std::string* error) {
    auto writer = VideoWriter::Open(path, width, height, fps, error);
    if (!writer) return false;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int f = 0; f < frames; ++f) {
        for (size_t p = 0; p < rgba.size(); p += 4) {
            const auto pixel = static_cast<int>(p / 4);
            rgba[p] = static_cast<uint8_t>(f * 255 / frames);
            rgba[p + 1] = static_cast<uint8_t>(pixel % width * 255 / width);
            rgba[p + 2] = static_cast<uint8_t>(pixel / width * 255 / height);
            rgba[p + 3] = 255;
        }
        if (!writer->WriteFrame(rgba.data(), error)) return false;
    }
    return writer->Finish(error);
}

}  // namespace lp::bench

#pragma once
// Plays PCM faster or slower by resampling it (pitch and speed change together, like a tape):
// pitch 2 gives half as many frames, an octave up. Linear interpolation for 16-bit and float
// samples; other sample formats take the nearest frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lp {

enum class PcmSampleKind : uint8_t { Int16, Float32, Other };

struct PcmLayout {
    PcmSampleKind kind = PcmSampleKind::Int16;
    int bytesPerSample = 2;
    int channels = 2;
    size_t frameBytes() const { return static_cast<size_t>(bytesPerSample) * static_cast<size_t>(channels); }
};

// `pitch` above 0.
std::vector<uint8_t> ResamplePcm(const uint8_t* data, size_t bytes, const PcmLayout& layout, double pitch);

}  // namespace lp

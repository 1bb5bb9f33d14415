/*
 * Makes a new block of interleaved PCM by reading the input in steps of pitch frames. ResamplePcm
 * checks its input, sizes the result and picks a path by sample kind. Interpolate blends two
 * neighbouring frames per output frame, while other kinds copy one whole frame.
 */
#include "platform/media/sdl/pcm_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace lp {

namespace {

template <class Sample>
void Interpolate(const uint8_t* in, size_t inFrames, uint8_t* out, size_t outFrames, int channels, double pitch) {
    const auto* source = reinterpret_cast<const Sample*>(in);
    auto* target = reinterpret_cast<Sample*>(out);
    const auto c = static_cast<size_t>(channels);
    for (size_t i = 0; i < outFrames; ++i) {
        const double at = static_cast<double>(i) * pitch;
        // With pitch 1.5, output frame 3 reads at 4.5: a is 4, b is 5 and t is 0.5, so both count
        // half. The clamps repeat the last frame where a + 1 would run past the input; they need
        // at least one input frame.
        const size_t a = std::min(static_cast<size_t>(at), inFrames - 1);
        const size_t b = std::min(a + 1, inFrames - 1);
        const double t = at - static_cast<double>(a);
        for (size_t ch = 0; ch < c; ++ch) {
            const double v = static_cast<double>(source[a * c + ch]) * (1 - t) + static_cast<double>(source[b * c + ch]) * t;
            if constexpr (std::is_integral_v<Sample>) target[i * c + ch] = static_cast<Sample>(std::lround(v));
            else target[i * c + ch] = static_cast<Sample>(v);
        }
    }
}

}  // namespace

std::vector<uint8_t> ResamplePcm(const uint8_t* data, size_t bytes, const PcmLayout& layout, double pitch) {
    const size_t frameBytes = layout.frameBytes();
    // Written as !(pitch > 0) so that NaN is turned away too.
    if (frameBytes == 0 || !(pitch > 0)) return {};
    const size_t inFrames = bytes / frameBytes;
    if (inFrames == 0) return {};
    // 1000 frames at pitch 3 give 333. A pitch above the frame count gives none, so the result is
    // empty.
    const auto outFrames = static_cast<size_t>(std::floor(static_cast<double>(inFrames) / pitch));
    std::vector<uint8_t> out(outFrames * frameBytes);
    switch (layout.kind) {
        case PcmSampleKind::Int16: Interpolate<int16_t>(data, inFrames, out.data(), outFrames, layout.channels, pitch); break;
        case PcmSampleKind::Float32: Interpolate<float>(data, inFrames, out.data(), outFrames, layout.channels, pitch); break;
        case PcmSampleKind::Other:
            for (size_t i = 0; i < outFrames; ++i) {
                const size_t from = std::min(static_cast<size_t>(static_cast<double>(i) * pitch), inFrames - 1);
                std::memcpy(out.data() + i * frameBytes, data + from * frameBytes, frameBytes);
            }
            break;
    }
    return out;
}

}  // namespace lp

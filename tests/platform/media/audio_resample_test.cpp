// Pitch on the SDL output resamples the decoded clip: frame count over pitch, interpolated per
// channel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/media/sdl/pcm_resample.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Passes the samples to ResamplePcm as raw bytes and copies the result back into typed samples, so
// each test can compare plain numbers.
template <class Sample>
std::vector<Sample> Resample(const std::vector<Sample>& in, PcmLayout layout, double pitch) {
    const std::vector<uint8_t> out =
        ResamplePcm(reinterpret_cast<const uint8_t*>(in.data()), in.size() * sizeof(Sample), layout, pitch);
    std::vector<Sample> samples(out.size() / sizeof(Sample));
    // With empty vectors data() may be null, which memcpy must not be given even for zero bytes.
    if (!out.empty()) std::memcpy(samples.data(), out.data(), out.size());
    return samples;
}

// Two bytes per sample and two channels, so a frame is four bytes.
constexpr PcmLayout kStereo16{PcmSampleKind::Int16, 2, 2};

TEST(AudioResampleTest, DoublePitchKeepsEveryOtherFrameOfEachChannel) {
    const std::vector<int16_t> in = {0, 100, 10, 110, 20, 120, 30, 130, 40, 140, 50, 150};
    // Six frames at pitch 2 leave three: source frames 0, 2 and 4, with left and right kept
    // together.
    EXPECT_THAT(Resample(in, kStereo16, 2.0), ElementsAre(0, 100, 20, 120, 40, 140));
}

TEST(AudioResampleTest, HalfPitchInterpolatesBetweenFramesAndHoldsTheLast) {
    const std::vector<int16_t> in = {0, -100, 10, -110, 20, -120};
    // Three frames become six. Output frame 3 falls at source position 1.5, halfway between 10 and
    // 20, hence 15; frame 5 falls at 2.5, with no later frame to blend towards, so it repeats 20.
    EXPECT_THAT(Resample(in, kStereo16, 0.5), ElementsAre(0, -100, 5, -105, 10, -110, 15, -115, 20, -120, 20, -120));
}

TEST(AudioResampleTest, FloatSamplesInterpolateAndOtherFormatsTakeTheNearestFrame) {
    const std::vector<float> in = {0.f, 1.f, 0.5f};
    EXPECT_THAT(Resample(in, PcmLayout{PcmSampleKind::Float32, 4, 1}, 0.5),
                ElementsAreArray({0.f, 0.5f, 1.f, 0.75f, 0.5f, 0.5f}));
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    // Bytes of an unknown kind are repeated, not blended: position 0.5 gives frame 0 again.
    EXPECT_THAT(Resample(bytes, PcmLayout{PcmSampleKind::Other, 1, 1}, 0.5), ElementsAre(1, 1, 2, 2, 3, 3, 4, 4));
}

TEST(AudioResampleTest, NothingToResampleGivesNothing) {
    EXPECT_TRUE(Resample(std::vector<int16_t>{}, kStereo16, 1.5).empty());
    EXPECT_TRUE(Resample(std::vector<int16_t>{1}, kStereo16, 1.5).empty());  // less than a frame
    // A whole frame, but a pitch of zero has no usable output length, so the result is empty.
    EXPECT_TRUE(Resample(std::vector<int16_t>{1, 2}, kStereo16, 0).empty());
}

}  // namespace
}  // namespace lp

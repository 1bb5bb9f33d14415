/*
 * Checks the ring that holds a video's sound until it is due. Blocks go in with a pass number and
 * a start time, and Take hands those due to a sink in order, returning the number of frames.
 */
#include "platform/media/ffmpeg/video_audio_ring.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/media/video_audio_sink.h"

namespace lp {
namespace {

// A sink that keeps the samples it is given, so the order can be compared afterwards. The factor 2
// matches the two channels in its format.
struct Heard : VideoAudioSink {
    VideoAudioFormat format() const override { return {48000, 2}; }
    void Push(const float* s, size_t frames) override { samples.insert(samples.end(), s, s + frames * 2); }
    void Stop() override {}
    std::vector<float> samples;
};

// Numbers each sample in turn, so a lost, repeated or swapped one shows up.
std::vector<float> Counting(float from, size_t frames) {
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = from + static_cast<float>(i);
    return out;
}

TEST(VideoAudioRingTest, HandsOverWhatIsDueInOrderAcrossTheWrapOfItsStorage) {
    VideoAudioRing ring;
    ring.Reset(10, 2, 8);  // 20 samples
    Heard sink;
    std::vector<float> expected;
    float next = 0;
    // Six rounds push 36 samples through room for 20, so the storage has to be reused.
    for (int round = 0; round < 6; ++round) {
        const std::vector<float> chunk = Counting(next, 3);
        next += 6;
        ASSERT_TRUE(ring.Push(0, round * 0.1, chunk.data(), 3));
        expected.insert(expected.end(), chunk.begin(), chunk.end());
        EXPECT_EQ(ring.Take(0, round * 0.1 + 0.05, sink), 3u);
    }
    EXPECT_EQ(sink.samples, expected);
}

TEST(VideoAudioRingTest, KeepsWhatIsNotDueAndDropsOlderPassesAndWhatDoesNotFit) {
    VideoAudioRing ring;
    ring.Reset(10, 2, 8);
    Heard sink;
    const std::vector<float> chunk = Counting(0, 4);
    ASSERT_TRUE(ring.Push(0, 0.0, chunk.data(), 4));
    ASSERT_TRUE(ring.Push(0, 0.5, chunk.data(), 4));
    // Two blocks already take 8 of the 10 frames, leaving too little room for 4 more.
    EXPECT_FALSE(ring.Push(0, 1.0, chunk.data(), 4));  // no room: dropped, not waited for
    EXPECT_EQ(ring.Take(0, 0.5, sink), 4u);             // the one at 0.5 is not due before 0.5
    EXPECT_EQ(ring.Take(1, 10.0, sink), 0u);            // a new pass: the rest of pass 0 is dropped
    EXPECT_TRUE(ring.empty());
    // Just the first block was heard: 4 frames of 2 channels.
    EXPECT_EQ(sink.samples.size(), 8u);
}

}  // namespace
}  // namespace lp

/*
 * Checks the ring that passes decoded frames to the texture. A producer takes a free buffer, fills
 * it and pushes an entry for it; the consumer looks at the front entry and pops it into the
 * texture. A fixed set of buffers goes round, so playing needs no new memory, and end markers
 * travel in the same queue to separate passes.
 */
#include "platform/media/ffmpeg/video_frame_ring.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>


namespace lp {
namespace {

using Kind = VideoFrameEntry::Kind;

VideoFrameEntry FrameEntry(int buffer, double pts, int64_t pass = 0) { return {Kind::Frame, buffer, pts, pass, false}; }

// Fills a free buffer with `value` and queues it, as the decoder does.
void Produce(VideoFrameRing& ring, uint8_t value, double pts) {
    ASSERT_TRUE(ring.HasFreeBuffer());
    const int buffer = ring.TakeBuffer();
    for (Color32& p : ring.Buffer(buffer)) p.r = value;
    ring.Push(FrameEntry(buffer, pts));
}

TEST(VideoFrameRingTest, BuffersCycleThroughTheTextureWithoutNewAllocations) {
    VideoFrameRing ring;
    ring.Reset(3, 16);
    std::vector<Color32> texture(16);
    // The four blocks of memory there may ever be: the texture's own and the ring's three buffers.
    std::set<const Color32*> storage = {texture.data()};
    for (int i = 0; i < 3; ++i) storage.insert(ring.Buffer(i).data());
    Produce(ring, 0, 0);
    Produce(ring, 1, 1);
    // Two frames are waiting when the loop starts, and each round adds one and pops the oldest, so
    // the texture shows frame - 2.
    for (int frame = 2; frame < 50; ++frame) {  // all three queued in turn, one in the texture
        Produce(ring, static_cast<uint8_t>(frame), frame);
        EXPECT_FALSE(ring.HasFreeBuffer());
        ring.PopInto(texture);
        EXPECT_EQ(texture.size(), 16u);
        EXPECT_EQ(texture[5].r, static_cast<uint8_t>(frame - 2)) << frame;
        EXPECT_TRUE(storage.contains(texture.data())) << "a new buffer at frame " << frame;
    }
}

TEST(VideoFrameRingTest, FramesComeOutInOrderWithEndMarkersBetweenPasses) {
    VideoFrameRing ring;
    ring.Reset(2, 4);
    Produce(ring, 1, 0.0);
    // A marker carries no buffer, hence -1, so one of the two buffers is still free after it.
    ring.Push({Kind::End, -1, 0.04, 0, true});
    ASSERT_TRUE(ring.HasFreeBuffer());
    const int b = ring.TakeBuffer();
    ring.Push(FrameEntry(b, 0.0, 1));
    EXPECT_FALSE(ring.HasFreeBuffer());
    std::vector<Kind> kinds;
    std::vector<int64_t> passes;
    std::vector<Color32> texture;
    // Front gives null once the queue is empty, which ends the loop.
    while (const VideoFrameEntry* e = ring.Front()) {
        kinds.push_back(e->kind);
        passes.push_back(e->pass);
        ring.PopInto(texture);  // a marker leaves the texture alone
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Frame, Kind::End, Kind::Frame}));
    EXPECT_EQ(passes, (std::vector<int64_t>{0, 0, 1}));
    EXPECT_EQ(texture.size(), 4u);  // sized to the frames the first time
    EXPECT_TRUE(ring.HasFreeBuffer());
}

TEST(VideoFrameRingTest, ClearFreesEveryQueuedBufferAndABufferCanBeGivenBack) {
    VideoFrameRing ring;
    ring.Reset(4, 4);
    for (int i = 0; i < 3; ++i) Produce(ring, 1, i);
    // Takes the fourth buffer without queuing it, like a decoder interrupted halfway through a
    // frame.
    const int held = ring.TakeBuffer();
    EXPECT_FALSE(ring.HasFreeBuffer());
    ring.Clear();
    EXPECT_TRUE(ring.empty());
    // Clear frees just the three queued buffers; the held one counts again only once it is given
    // back, making four.
    ring.GiveBack(held);
    int free = 0;
    while (ring.HasFreeBuffer()) {
        ring.TakeBuffer();
        ++free;
    }
    EXPECT_EQ(free, 4);
}

}  // namespace
}  // namespace lp

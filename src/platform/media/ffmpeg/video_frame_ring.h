#pragma once
// VideoFrameRing: the decoded frames waiting to be shown, and the fixed pool of RGBA buffers
// they live in. Buffers are allocated once (Reset) and then cycle: the decoder takes a free one,
// fills it and queues it; the player swaps the front one into its texture, which hands the
// texture's old buffer (the same size) back to the pool. Not locked: the decoder guards it.
// Entries carry the pass they belong to (a pass ends at every jump back to the start), so the
// player can tell frames left over from before a rewind.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/math/color.h"

namespace lp {

struct VideoFrameEntry {
    enum class Kind : uint8_t { Frame, End, Failed };
    Kind kind = Kind::Frame;
    int buffer = -1;  // frames only
    double pts = 0;   // seconds from the start; End and Failed: where the last frame ends
    int64_t pass = 0;
    bool loopsOn = false;  // End: the decoder went on into the next pass by itself
};

class VideoFrameRing {
public:
    // `buffers` frames of `pixels` pixels each; anything queued is dropped.
    void Reset(int buffers, size_t pixels);
    size_t pixelsPerFrame() const { return pixels_; }
    int bufferCount() const { return static_cast<int>(buffers_.size()); }

    bool HasFreeBuffer() const { return !free_.empty(); }
    bool HasRoom() const { return count_ < entries_.size(); }
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }

    // Producer: a free buffer (call HasFreeBuffer first), filled and then queued or given back.
    int TakeBuffer();
    std::vector<Color32>& Buffer(int index) { return buffers_[static_cast<size_t>(index)]; }
    void GiveBack(int index) { free_.push_back(index); }
    void Push(const VideoFrameEntry& entry);  // call HasRoom first

    // Consumer.
    const VideoFrameEntry* Front() const { return count_ ? &entries_[head_] : nullptr; }
    void Pop();
    // Pops the front frame, swapping its pixels into `pixels` (resized once if it is not the
    // frame size, so its old contents can join the pool).
    void PopInto(std::vector<Color32>& pixels);
    // Drops every entry; their buffers become free.
    void Clear();

private:
    std::vector<std::vector<Color32>> buffers_;
    std::vector<int> free_;
    std::vector<VideoFrameEntry> entries_;  // a ring
    size_t head_ = 0, count_ = 0;
    size_t pixels_ = 0;
};

}  // namespace lp

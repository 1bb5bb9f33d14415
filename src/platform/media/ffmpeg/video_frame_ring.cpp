/*
 * Keeps decoded frames and end markers in a circular queue and recycles a fixed pool of pixel
 * buffers by index. A buffer is free, queued in an entry, or out with the producer, and popping
 * its entry frees it again.
 */
#include "platform/media/ffmpeg/video_frame_ring.h"

#include <utility>

namespace lp {

void VideoFrameRing::Reset(int buffers, size_t pixels) {
    const auto n = static_cast<size_t>(buffers > 0 ? buffers : 1);
    pixels_ = pixels;
    buffers_.assign(n, std::vector<Color32>(pixels));
    free_.clear();
    free_.reserve(n);
    // Pushed in reverse so that buffer 0 is taken first.
    for (size_t i = n; i-- > 0;) free_.push_back(static_cast<int>(i));
    // Every pass holds at least one frame, so end markers never outnumber the frames queued.
    entries_.assign(2 * n + 2, {});
    head_ = count_ = 0;
}

int VideoFrameRing::TakeBuffer() {
    const int index = free_.back();
    free_.pop_back();
    return index;
}

void VideoFrameRing::Push(const VideoFrameEntry& entry) {
    // With 10 slots, head 8 and 3 queued, the entry goes to slot 1.
    entries_[(head_ + count_) % entries_.size()] = entry;
    ++count_;
}

void VideoFrameRing::Pop() {
    if (!count_) return;
    VideoFrameEntry& front = entries_[head_];
    if (front.kind == VideoFrameEntry::Kind::Frame) free_.push_back(front.buffer);
    head_ = (head_ + 1) % entries_.size();
    --count_;
}

void VideoFrameRing::PopInto(std::vector<Color32>& pixels) {
    if (!count_) return;
    const VideoFrameEntry& front = entries_[head_];
    if (front.kind == VideoFrameEntry::Kind::Frame) {
        if (pixels.size() != pixels_) pixels.resize(pixels_);
        // Swapped before Pop() frees the index, so the pool gets back a buffer of the right size.
        std::swap(pixels, buffers_[static_cast<size_t>(front.buffer)]);
    }
    Pop();
}

void VideoFrameRing::Clear() {
    while (count_) Pop();
}

}  // namespace lp

/*
 * Feeds libavformat from a byte view. Attach hangs an I/O context on the format context; its
 * callbacks, Read and Seek, get this object as opaque and share position_. The bytes are not
 * copied, and Close frees the I/O context along with its buffer.
 */
#include "platform/media/ffmpeg/memory_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lp {

namespace {
constexpr int kBufferSize = 32 * 1024;
}  // namespace

bool MemoryIo::Attach(AVFormatContext& format, std::string_view bytes) {
    Close();
    bytes_ = bytes;
    position_ = 0;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (buffer) io_ = avio_alloc_context(buffer, kBufferSize, 0, this, &Read, nullptr, &Seek);
    if (!io_) {
        av_free(buffer);
        return false;
    }
    format.pb = io_;
    // Keeps avformat_close_input from closing pb, which stays ours to free in Close.
    format.flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

void MemoryIo::Close() {
    if (!io_) return;
    // Freed through io_, as libavformat may have replaced the buffer Attach allocated;
    // avio_context_free does not free it.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
}

int MemoryIo::Read(void* opaque, uint8_t* out, int size) {
    auto& self = *static_cast<MemoryIo*>(opaque);
    const int64_t left = static_cast<int64_t>(self.bytes_.size()) - self.position_;
    if (left <= 0) return AVERROR_EOF;
    const int count = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(out, self.bytes_.data() + self.position_, static_cast<size_t>(count));
    self.position_ += count;
    return count;
}

int64_t MemoryIo::Seek(void* opaque, int64_t offset, int whence) {
    auto& self = *static_cast<MemoryIo*>(opaque);
    const auto size = static_cast<int64_t>(self.bytes_.size());
    // A size query, which must not move the position.
    if (whence & AVSEEK_SIZE) return size;
    int64_t target = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = self.position_ + offset; break;
        case SEEK_END: target = size + offset; break;
        default: return AVERROR(EINVAL);
    }
    // The end itself is a valid target; the next Read then reports end of file.
    if (target < 0 || target > size) return AVERROR(EINVAL);
    self.position_ = target;
    return target;
}

}  // namespace lp

#pragma once
// MemoryIo: libavformat reading a file that is already in memory, through its custom I/O
// callbacks. The bytes must outlive it, and it must outlive the format context it feeds.
#include <cstdint>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
}

namespace lp {

class MemoryIo {
public:
    MemoryIo() = default;
    ~MemoryIo() { Close(); }
    MemoryIo(const MemoryIo&) = delete;
    MemoryIo& operator=(const MemoryIo&) = delete;

    // Makes `format` read `bytes` (before avformat_open_input); false when out of memory.
    bool Attach(AVFormatContext& format, std::string_view bytes);
    // After the format context is closed.
    void Close();

private:
    static int Read(void* opaque, uint8_t* out, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    std::string_view bytes_;
    int64_t position_ = 0;
    AVIOContext* io_ = nullptr;
};

}  // namespace lp

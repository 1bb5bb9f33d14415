#pragma once
// DecoderContext: an opened libavcodec decoder for one stream.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lp {

class DecoderContext {
public:
    DecoderContext() = default;
    ~DecoderContext() { Close(); }
    DecoderContext(const DecoderContext&) = delete;
    DecoderContext& operator=(const DecoderContext&) = delete;

    // Empty on success, else why the stream cannot be decoded. threads 0 lets the codec pick.
    std::string Open(const AVStream& stream, int threads);
    void Close();
    void Flush() {
        if (context_) avcodec_flush_buffers(context_);
    }
    AVCodecContext* get() const { return context_; }

    // The codec's name for messages ("h264", or "unknown (tag XVID)").
    static std::string CodecName(const AVCodecParameters& parameters);

private:
    AVCodecContext* context_ = nullptr;
};

}  // namespace lp

/*
 * Finds, configures and opens the libavcodec decoder that a stream's parameters ask for, and frees
 * it again. After a failed Open no context is left, so get() gives null. Open may be called again
 * on the same object, since it closes the previous decoder first.
 */
#include "platform/media/ffmpeg/decoder_context.h"

#include "platform/media/ffmpeg/av_error.h"

namespace lp {

std::string DecoderContext::CodecName(const AVCodecParameters& parameters) {
    // Without a known codec id, the container's four-character tag is what is left to name it by.
    if (parameters.codec_id != AV_CODEC_ID_NONE) return avcodec_get_name(parameters.codec_id);
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(tag, parameters.codec_tag);
    return std::string("unknown (tag ") + tag + ")";
}

std::string DecoderContext::Open(const AVStream& stream, int threads) {
    Close();
    const AVCodecParameters& parameters = *stream.codecpar;
    const char* kind = parameters.codec_type == AVMEDIA_TYPE_AUDIO ? "audio" : "video";
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) return std::string("unsupported ") + kind + " codec " + CodecName(parameters);
    context_ = avcodec_alloc_context3(codec);
    if (!context_) return "out of memory";
    int result = avcodec_parameters_to_context(context_, &parameters);
    if (result >= 0) {
        // Lets the decoder interpret packet timestamps, which are in the stream's units.
        context_->pkt_timebase = stream.time_base;
        context_->thread_count = threads < 0 ? 0 : threads;
        result = avcodec_open2(context_, codec, nullptr);
    }
    if (result < 0) {
        Close();
        return std::string("its ") + kind + " codec " + CodecName(parameters) + " cannot be opened (" + AvErrorText(result) +
               ")";
    }
    return {};
}

void DecoderContext::Close() {
    if (context_) avcodec_free_context(&context_);
}

}  // namespace lp

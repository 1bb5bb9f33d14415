/*
 * Checks whether a clip can be played, by opening it and decoding until one picture comes out, and
 * collects its properties. The checks run from cheap to costly: streams, decoder, picture size,
 * index, then actual decoding. The first that fails returns its reason, and `info` is written
 * after all have passed.
 */
#include "platform/media/ffmpeg/video_probe.h"

#include "platform/media/ffmpeg/av_error.h"
#include "platform/media/ffmpeg/decoder_context.h"
#include "platform/media/ffmpeg/video_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lp {

namespace {

// Owns the packet and frame the first-picture check reads with.
struct FirstPicture {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~FirstPicture() {
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
    FirstPicture() = default;
    FirstPicture(const FirstPicture&) = delete;
    FirstPicture& operator=(const FirstPicture&) = delete;

    // Empty when a picture decodes.
    std::string Decode(VideoInput& input, AVCodecContext* codec) {
        // Either allocation may have failed; the destructor copes with null for both.
        if (!packet || !frame) return "out of memory";
        int lastError = 0;
        for (;;) {
            const int read = av_read_frame(input.format(), packet);
            // The end of the file is not an error here: the decoder may still hold the one picture
            // needed.
            if (read < 0 && read != AVERROR_EOF) return "damaged or truncated: " + AvErrorText(read);
            const bool video = read >= 0 && packet->stream_index == input.video()->index;
            if (read >= 0 && !video) {
                av_packet_unref(packet);
                continue;
            }
            // At the end, the null packet drains what the decoder still holds.
            const int sent = avcodec_send_packet(codec, read >= 0 ? packet : nullptr);
            av_packet_unref(packet);
            // Remembered rather than returned, because a later packet may still decode. The last
            // error ends up in the message if none does.
            if (sent < 0 && sent != AVERROR(EAGAIN)) lastError = sent;
            const int received = avcodec_receive_frame(codec, frame);
            if (received >= 0) return {};
            if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) lastError = received;
            // The drain has been tried and gave no picture, so there is nothing left to read.
            if (read == AVERROR_EOF) break;
        }
        std::string reason = "no video frame that can be decoded";
        if (lastError) reason += " (" + AvErrorText(lastError) + ")";
        return reason;
    }
};

}  // namespace

std::string ProbeVideo(const VideoSource& source, VideoInfo& info) {
    VideoInput input;
    if (std::string problem = input.Open(source); !problem.empty()) return problem;
    DecoderContext decoder;
    // One thread is enough for a single picture.
    if (std::string problem = decoder.Open(*input.video(), 1); !problem.empty()) return problem;
    const AVCodecContext& codec = *decoder.get();
    if (codec.width <= 0 || codec.height <= 0) return "no picture size in its video stream";
    if (codec.width > kMaxVideoSide || codec.height > kMaxVideoSide)
        return "too large (" + std::to_string(codec.width) + "x" + std::to_string(codec.height) + "; at most " +
               std::to_string(kMaxVideoSide) + " pixels a side)";
    if (input.IndexPointsPastEnd()) return "truncated (the file ends before its last frame)";
    if (std::string problem = FirstPicture().Decode(input, decoder.get()); !problem.empty()) return problem;
    info.width = codec.width;
    info.height = codec.height;
    info.duration = input.duration();
    // The inverse of the frame time: 0.04 s gives 25, which is also the result for a stream that
    // states no rate.
    info.frameRate = 1.0 / input.frameDuration();
    info.hasAudio = input.audio() != nullptr;
    info.codec = DecoderContext::CodecName(*input.video()->codecpar);
    return {};
}

}  // namespace lp

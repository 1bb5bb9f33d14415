#include "platform/media/ffmpeg/audio_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lp {
namespace {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// The whole file in memory, read through libavformat's I/O callbacks.
struct MemoryReader {
    std::string_view bytes;
    int64_t position = 0;

    static int Read(void* opaque, uint8_t* out, int size) {
        auto& self = *static_cast<MemoryReader*>(opaque);
        const int64_t left = static_cast<int64_t>(self.bytes.size()) - self.position;
        if (left <= 0) return AVERROR_EOF;
        const int count = static_cast<int>(std::min<int64_t>(left, size));
        std::memcpy(out, self.bytes.data() + self.position, static_cast<size_t>(count));
        self.position += count;
        return count;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto& self = *static_cast<MemoryReader*>(opaque);
        const auto size = static_cast<int64_t>(self.bytes.size());
        if (whence & AVSEEK_SIZE) return size;
        int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: target = offset; break;
            case SEEK_CUR: target = self.position + offset; break;
            case SEEK_END: target = size + offset; break;
            default: return AVERROR(EINVAL);
        }
        if (target < 0 || target > size) return AVERROR(EINVAL);
        self.position = target;
        return target;
    }
};

struct IoDeleter {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct InputDeleter {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

bool HasVideo(const AVFormatContext& input) {
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return true;
    return false;
}

// Seconds the container says the stream lasts; negative when it does not say or only guesses.
double DeclaredDuration(const AVFormatContext& input, const AVStream& stream) {
    if (input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return -1;
    if (stream.duration != AV_NOPTS_VALUE) return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    if (input.duration != AV_NOPTS_VALUE) return static_cast<double>(input.duration) / AV_TIME_BASE;
    return -1;
}

constexpr double kPrimingTolerance = 0.01;

}  // namespace

AudioProbeResult ProbeAudio(std::string_view bytes) {
    AudioProbeResult result;
    auto fail = [&](std::string problem) {
        result.problem = std::move(problem);
        return result;
    };
    if (bytes.empty()) return fail("the file is empty");

    MemoryReader reader{bytes};
    constexpr int kBufferSize = 1 << 14;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return fail("out of memory");
    std::unique_ptr<AVIOContext, IoDeleter> io(
        avio_alloc_context(buffer, kBufferSize, 0, &reader, &MemoryReader::Read, nullptr, &MemoryReader::Seek));
    if (!io) {
        av_free(buffer);
        return fail("out of memory");
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return fail("out of memory");
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (const int err = avformat_open_input(&raw, nullptr, nullptr, nullptr); err < 0) {
        // avformat_open_input frees the context when it fails.
        if (err == AVERROR_EOF) return fail("truncated or damaged: its headers end early");
        return fail("not a sound file this player can read (" + ErrorText(err) + ")");
    }
    std::unique_ptr<AVFormatContext, InputDeleter> input(raw);
    if (const int err = avformat_find_stream_info(input.get(), nullptr); err < 0)
        return fail("unreadable stream information (" + ErrorText(err) + ")");
    const char* formatName = input->iformat->name;
    result.info.container = std::string(formatName, std::strcspn(formatName, ","));

    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
        return fail(HasVideo(*input) ? "it has no sound, only video" : "it has no sound stream");
    if (index < 0 || !decoder) return fail("no decoder for its sound");
    const AVStream& stream = *input->streams[index];
    result.info.codec = avcodec_get_name(stream.codecpar->codec_id);
    result.info.sampleRate = stream.codecpar->sample_rate;
    result.info.channels = stream.codecpar->ch_layout.nb_channels;
    if (result.info.sampleRate <= 0) return fail("its sound has no sample rate");

    std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(decoder));
    if (!codec) return fail("out of memory");
    if (avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0) return fail("out of memory");
    codec->pkt_timebase = stream.time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return fail(std::string("cannot open the ") + decoder->name + " decoder");

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame) return fail("out of memory");

    int64_t samples = 0;
    int badBlocks = 0;
    bool cutShort = false;
    auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            samples += frame->nb_samples;
            av_frame_unref(frame.get());
        }
    };
    int read = 0;
    while ((read = av_read_frame(input.get(), packet.get())) >= 0) {
        if (packet->stream_index == index) {
            if (packet->flags & AV_PKT_FLAG_CORRUPT) cutShort = true;
            if (avcodec_send_packet(codec.get(), packet.get()) < 0) ++badBlocks;
            drain();
        }
        av_packet_unref(packet.get());
    }
    if (read != AVERROR_EOF) return fail("damaged: reading stopped with \"" + ErrorText(read) + "\"");
    avcodec_send_packet(codec.get(), nullptr);
    drain();

    const double decoded = static_cast<double>(samples) / result.info.sampleRate;
    result.info.duration = decoded;
    if (samples == 0) return fail("no sound could be decoded from it");
    if (cutShort) return fail("truncated: it ends in the middle of a block (" + Seconds(decoded) + " of sound left)");
    const double declared = DeclaredDuration(*input, stream);
    if (declared > 0 && decoded + std::max(0.1, 0.05 * declared) < declared)
        return fail("truncated or damaged: it promises " + Seconds(declared) + " of sound but holds " + Seconds(decoded));
    if (badBlocks > 0) return fail("damaged: " + std::to_string(badBlocks) + " blocks of sound could not be decoded");
    // Some decoders drop their priming samples (Vorbis: one short block); a container figure
    // that close is the length the file plays for.
    if (declared >= decoded && declared - decoded <= kPrimingTolerance) result.info.duration = declared;
    return result;
}

}  // namespace lp

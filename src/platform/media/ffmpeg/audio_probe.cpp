/*
 * Decodes a whole in-memory sound file to learn its format and true length, and to find out
 * whether it is intact. ProbeAudio opens the bytes through MemoryIo, picks one audio stream, feeds
 * its packets to a DecoderContext and counts the samples that come out. The count is then weighed
 * against the length the container declares. The first check that fails ends the probe with a
 * problem text, with the info gathered so far still filled in.
 */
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

#include "platform/media/ffmpeg/av_error.h"
#include "platform/media/ffmpeg/decoder_context.h"
#include "platform/media/ffmpeg/memory_io.h"

namespace lp {
namespace {

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

struct InputDeleter {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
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
    // A length estimated from the bit rate could make a good file look truncated, so it counts as
    // undeclared.
    if (input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return -1;
    // Counted in time_base units: 96000 at 1/48000 is 2 s.
    if (stream.duration != AV_NOPTS_VALUE) return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    if (input.duration != AV_NOPTS_VALUE) return static_cast<double>(input.duration) / AV_TIME_BASE;
    return -1;
}

// In seconds: a declared 2.000 against a decoded 1.997 gives a duration of 2.000, while a decoded
// 1.98 stays 1.98.
constexpr double kPrimingTolerance = 0.01;

}  // namespace

AudioProbeResult ProbeAudio(std::string_view bytes) {
    AudioProbeResult result;
    auto fail = [&](std::string problem) {
        result.problem = std::move(problem);
        return result;
    };
    if (bytes.empty()) return fail("the file is empty");

    MemoryIo io;  // outlives the input, which is closed first
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return fail("out of memory");
    if (!io.Attach(*raw, bytes)) {
        avformat_free_context(raw);
        return fail("out of memory");
    }
    if (const int err = avformat_open_input(&raw, nullptr, nullptr, nullptr); err < 0) {
        // avformat_open_input frees the context when it fails.
        if (err == AVERROR_EOF) return fail("truncated or damaged: its headers end early");
        return fail("not a sound file this player can read (" + AvErrorText(err) + ")");
    }
    std::unique_ptr<AVFormatContext, InputDeleter> input(raw);
    if (const int err = avformat_find_stream_info(input.get(), nullptr); err < 0)
        return fail("unreadable stream information (" + AvErrorText(err) + ")");
    const char* formatName = input->iformat->name;
    // The demuxer name can be a comma-separated list; only the first entry is kept, so
    // "mov,mp4,m4a" gives "mov".
    result.info.container = std::string(formatName, std::strcspn(formatName, ","));

    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
        return fail(HasVideo(*input) ? "it has no sound, only video" : "it has no sound stream");
    // A negative index here also covers a sound stream that exists but has no decoder.
    if (index < 0 || !decoder) return fail("no decoder for its sound");
    const AVStream& stream = *input->streams[index];
    result.info.codec = avcodec_get_name(stream.codecpar->codec_id);
    result.info.sampleRate = stream.codecpar->sample_rate;
    result.info.channels = stream.codecpar->ch_layout.nb_channels;
    if (result.info.sampleRate <= 0) return fail("its sound has no sample rate");

    DecoderContext codec;
    if (!codec.Open(stream, 1).empty()) return fail(std::string("cannot open the ") + decoder->name + " decoder");

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame) return fail("out of memory");

    int64_t samples = 0;
    int badBlocks = 0;
    bool cutShort = false;
    // Takes the frames that are ready now. nb_samples counts per channel, so stereo does not
    // double the total.
    auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            samples += frame->nb_samples;
            av_frame_unref(frame.get());
        }
    };
    int read = 0;
    while ((read = av_read_frame(input.get(), packet.get())) >= 0) {
        if (packet->stream_index == index) {
            // The flagged packet is still decoded, so the message can say how much sound is left.
            if (packet->flags & AV_PKT_FLAG_CORRUPT) cutShort = true;
            if (avcodec_send_packet(codec.get(), packet.get()) < 0) ++badBlocks;
            // Emptied after each packet, because a decoder with untaken output may refuse the next
            // one, which would count as a bad block.
            drain();
        }
        av_packet_unref(packet.get());
    }
    if (read != AVERROR_EOF) return fail("damaged: reading stopped with \"" + AvErrorText(read) + "\"");
    // A null packet puts the decoder into draining mode; without it, frames it still holds back
    // would be missing from the count.
    avcodec_send_packet(codec.get(), nullptr);
    drain();

    const double decoded = static_cast<double>(samples) / result.info.sampleRate;
    result.info.duration = decoded;
    if (samples == 0) return fail("no sound could be decoded from it");
    if (cutShort) return fail("truncated: it ends in the middle of a block (" + Seconds(decoded) + " of sound left)");
    const double declared = DeclaredDuration(*input, stream);
    // The slack is 5% of the declared length, at least 0.1 s: of a declared 10 s, 9.4 s fails (9.9
    // < 10) and 9.6 s passes.
    if (declared > 0 && decoded + std::max(0.1, 0.05 * declared) < declared)
        return fail("truncated or damaged: it promises " + Seconds(declared) + " of sound but holds " + Seconds(decoded));
    if (badBlocks > 0) return fail("damaged: " + std::to_string(badBlocks) + " blocks of sound could not be decoded");
    // Some decoders drop their priming samples (Vorbis: one short block); a container figure
    // that close is the length the file plays for.
    if (declared >= decoded && declared - decoded <= kPrimingTolerance) result.info.duration = declared;
    return result;
}

}  // namespace lp

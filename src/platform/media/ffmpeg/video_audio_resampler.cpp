/*
 * Converts decoded audio frames to interleaved float through one libswresample context. Convert
 * calls Setup for each frame, which builds a new context only when there is none or the input
 * rate, sample format or channel count has changed. Results land in scratch_, which the next
 * conversion overwrites.
 */
#include "platform/media/ffmpeg/video_audio_resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace lp {

VideoAudioResampler::~VideoAudioResampler() { swr_free(&context_); }

bool VideoAudioResampler::Setup(const AVFrame& frame) {
    const int inChannels = frame.ch_layout.nb_channels;
    if (context_ && frame.sample_rate == inRate_ && frame.format == inFormat_ && inChannels == inChannels_) return true;
    // swr_free also nulls context_, so after a failed setup the next frame tries again.
    swr_free(&context_);
    if (frame.sample_rate <= 0 || inChannels <= 0 || channels_ <= 0 || rate_ <= 0) return false;
    AVChannelLayout in{};
    // Some streams give only a channel count; the default layout for it is assumed, such as stereo
    // for 2.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, inChannels);
    else if (av_channel_layout_copy(&in, &frame.ch_layout) < 0) return false;
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels_);
    const int result = swr_alloc_set_opts2(&context_, &out, AV_SAMPLE_FMT_FLT, rate_, &in,
                                           static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (result < 0 || swr_init(context_) < 0) {
        swr_free(&context_);
        return false;
    }
    inRate_ = frame.sample_rate;
    inFormat_ = frame.format;
    inChannels_ = inChannels;
    return true;
}

size_t VideoAudioResampler::Convert(const AVFrame& frame, const float*& samples) {
    samples = nullptr;
    if (!Setup(frame)) return 0;
    // An upper bound that includes samples still held in the resampler, so swr_convert has room
    // for its output; a room of 1024 in stereo needs 2048 floats.
    const int room = swr_get_out_samples(context_, frame.nb_samples);
    if (room <= 0) return 0;
    const size_t needed = static_cast<size_t>(room) * static_cast<size_t>(channels_);
    if (scratch_.size() < needed) scratch_.resize(needed);
    auto* out = reinterpret_cast<uint8_t*>(scratch_.data());
    const int made = swr_convert(context_, &out, room, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (made <= 0) return 0;
    samples = scratch_.data();
    return static_cast<size_t>(made);
}

void VideoAudioResampler::Reset() {
    swr_free(&context_);
    inRate_ = inChannels_ = 0;
    inFormat_ = -1;
}

}  // namespace lp

/*
 * Opens a container from a file or from memory, picks the streams to play and answers questions
 * about their timing. Open() starts by closing whatever was open, and its failures leave the
 * object closed, so it can be called again. The stream pointers point into the format context and
 * go with it. The timing methods fall back to defaults when no video is open.
 */
#include "platform/media/ffmpeg/video_input.h"

#include "platform/media/ffmpeg/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lp {

namespace {
// Cover art inside an audio file is a one-picture "video" stream: not a video.
bool IsMovingPicture(const AVStream* s) {
    return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
}
}  // namespace

int VideoInput::Interrupted(void* opaque) {
    // A non-zero result makes FFmpeg abandon the blocking call. Relaxed order is enough, as the
    // flag guards no other data.
    return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

std::string VideoInput::Open(const VideoSource& source, const std::atomic<bool>* stop) {
    Close();
    QuietFfmpegLog();
    format_ = avformat_alloc_context();
    if (!format_) return "out of memory";
    if (stop) {
        format_->interrupt_callback.callback = &Interrupted;
        // The const is cast away because the callback takes a plain void pointer; Interrupted()
        // just reads it.
        format_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(stop);
    }
    const char* url = source.file.c_str();
    if (source.bytes) {
        // Holds a share of the bytes for as long as the container reads from them.
        bytes_ = source.bytes;
        if (!memory_.Attach(*format_, *bytes_)) {
            Close();
            return "out of memory";
        }
        url = "";
    }
    int result = avformat_open_input(&format_, url, nullptr, nullptr);
    if (result < 0) {
        format_ = nullptr;  // freed by the failed open
        Close();
        if (result == AVERROR(ENOENT)) return "missing file";
        return "damaged or truncated, or not a video file (" + AvErrorText(result) + ")";
    }
    result = avformat_find_stream_info(format_, nullptr);
    if (result < 0) {
        Close();
        return "damaged: its streams cannot be read (" + AvErrorText(result) + ")";
    }
    const int best = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The best match may be cover art; the loop below then takes the first real video stream.
    if (best >= 0 && IsMovingPicture(format_->streams[best])) video_ = format_->streams[best];
    for (unsigned i = 0; !video_ && i < format_->nb_streams; ++i)
        if (IsMovingPicture(format_->streams[i])) video_ = format_->streams[i];
    if (!video_) {
        Close();
        return "no video stream (an audio-only file?)";
    }
    // Passing the video stream asks for sound that belongs with it. A missing decoder leaves
    // audio_ null, and the clip still opens.
    const int sound = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, video_->index, nullptr, 0);
    if (sound >= 0 && avcodec_find_decoder(format_->streams[sound]->codecpar->codec_id))
        audio_ = format_->streams[sound];
    return {};
}

void VideoInput::Close() {
    // The context goes first, while the reader and bytes it draws on still exist.
    if (format_) avformat_close_input(&format_);
    memory_.Close();
    bytes_.reset();
    video_ = audio_ = nullptr;
}

int64_t VideoInput::startTimestamp() const {
    return video_ && video_->start_time != AV_NOPTS_VALUE ? video_->start_time : 0;
}

double VideoInput::startSeconds() const {
    return video_ ? static_cast<double>(startTimestamp()) * av_q2d(video_->time_base) : 0.0;
}

double VideoInput::frameDuration() const {
    AVRational rate = video_ ? video_->avg_frame_rate : AVRational{0, 1};
    // The average rate is preferred, then the base rate. 30000/1001 inverts to 1001/30000, about
    // 0.0334 s a frame.
    if (rate.num <= 0 || rate.den <= 0) rate = video_ ? video_->r_frame_rate : AVRational{0, 1};
    if (rate.num <= 0 || rate.den <= 0) return 1.0 / 25.0;
    return av_q2d(av_inv_q(rate));
}

double VideoInput::videoDuration() const {
    if (!video_) return 0.0;
    if (video_->duration != AV_NOPTS_VALUE && video_->duration > 0)
        return static_cast<double>(video_->duration) * av_q2d(video_->time_base);
    // "HH:MM:SS.fraction"
    const AVDictionaryEntry* tag = av_dict_get(video_->metadata, "DURATION", nullptr, 0);
    unsigned hours = 0, minutes = 0;
    double seconds = 0;
    if (tag && std::sscanf(tag->value, "%u:%u:%lf", &hours, &minutes, &seconds) == 3 && seconds >= 0)
        return hours * 3600.0 + minutes * 60.0 + seconds;
    return 0.0;
}

double VideoInput::duration() const {
    if (const double own = videoDuration(); own > 0) return own;
    if (format_ && format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        return static_cast<double>(format_->duration) / AV_TIME_BASE;
    return 0.0;
}

bool VideoInput::IndexPointsPastEnd() const {
    if (!format_ || !format_->pb) return false;
    const int64_t size = avio_size(format_->pb);
    // Without a known size there is nothing to compare with, so the index gets the benefit of the
    // doubt.
    if (size <= 0) return false;
    for (unsigned s = 0; s < format_->nb_streams; ++s) {
        AVStream* stream = format_->streams[s];
        const int count = avformat_index_get_entries_count(stream);
        // Searched from the back, where entries of a cut file are likeliest to overrun: in 1000
        // bytes, a packet at 900 of size 200 ends at 1100.
        for (int i = count - 1; i >= 0; --i)
            if (const AVIndexEntry* entry = avformat_index_get_entry(stream, i); entry && entry->pos + entry->size > size)
                return true;
    }
    return false;
}

}  // namespace lp

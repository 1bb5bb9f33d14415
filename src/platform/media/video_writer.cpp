/*
 * Turns RGBA pictures into an H.264 MP4. Open builds the muxer, encoder, stream, one reusable
 * frame and the colour converter, and writes the header last. WriteFrame converts a picture into
 * that frame and hands it to Encode, which moves finished packets to the file. Finish drains the
 * encoder with a null frame, then writes the trailer and closes the file. All of it is owned by
 * Impl, so an Open that gives up early frees what it had made.
 */
#include "platform/media/video_writer.h"

#include <string_view>
#include <vector>

#include "platform/media/ffmpeg/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace lp {

struct VideoWriter::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::string encoder;
    std::string file;
    int width = 0, height = 0;  // the frames given
    int frames = 0;
    bool headerWritten = false;
    bool finished = false;
    std::string failure;  // once set, every later call fails with it

    // Runs for half-built objects too: FFmpeg's free functions accept members that are still null.
    // The file is closed separately, because avformat_free_context does not do it; after Finish,
    // pb is already null.
    ~Impl() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Keeps the first problem only. Later calls may pass an empty or different text, but the
    // caller gets the stored one again.
    bool Fail(const std::string& what, std::string* error) {
        if (failure.empty()) failure = file + ": " + what;
        if (error) *error = failure;
        return false;
    }

    // Sends `input` (null: the end) and writes whatever packets the encoder has ready.
    bool Encode(const AVFrame* input, std::string* error) {
        // The loop below empties the encoder on each call, so it has room for the next input here.
        int status = avcodec_send_frame(codec, input);
        if (status < 0) return Fail("encoding a frame: " + AvErrorText(status), error);
        for (;;) {
            status = avcodec_receive_packet(codec, packet);
            // EAGAIN is normal: the encoder may hold back several frames before it gives a packet.
            // EOF comes once the null input has been drained.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
            if (status < 0) return Fail("encoding a frame: " + AvErrorText(status), error);
            // The encoder counts in frames, but the muxer may choose a finer time base when the
            // header is written. At 30 fps and a stream base of 1/15360, pts 3 becomes 1536.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            status = av_interleaved_write_frame(format, packet);  // takes the packet's data
            if (status < 0) return Fail("writing the video: " + AvErrorText(status), error);
        }
    }
};

namespace {

// libx264 first: it is in Debian's FFmpeg and needs no hardware. Then any other H.264 encoder.
std::vector<const AVCodec*> H264Encoders() {
    std::vector<const AVCodec*> encoders;
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) encoders.push_back(x264);
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator))
        if (av_codec_is_encoder(codec) && codec->id == AV_CODEC_ID_H264 && std::string_view(codec->name) != "libx264")
            encoders.push_back(codec);
    return encoders;
}

// Returns the first encoder that opens, owned by the caller, or null. Each one that refuses adds
// its name and reason to `why`, so a total failure can list them.
AVCodecContext* OpenEncoder(int width, int height, int fps, bool globalHeader, std::string& name, std::string& why) {
    for (const AVCodec* codec : H264Encoders()) {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        if (!context) continue;
        context->width = width;
        context->height = height;
        // One tick is one frame, so a frame's number serves as its pts.
        context->time_base = AVRational{1, fps};
        context->framerate = AVRational{fps, 1};
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->gop_size = fps;  // a key frame a second, so the recording can be scrubbed
        // MP4 keeps the codec's parameter sets in its header, so the encoder has to produce them
        // on opening instead of repeating them in the stream.
        if (globalHeader) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (std::string_view(codec->name) == "libx264") {
            // These are libx264's own options; another encoder runs with its defaults for speed
            // and quality.
            av_opt_set(context->priv_data, "preset", "veryfast", 0);
            av_opt_set(context->priv_data, "crf", "20", 0);
        }
        const int status = avcodec_open2(context, codec, nullptr);
        if (status >= 0) {
            name = codec->name;
            return context;
        }
        why += std::string(why.empty() ? "" : "; ") + codec->name + ": " + AvErrorText(status);
        avcodec_free_context(&context);
    }
    return nullptr;
}

}  // namespace

VideoWriter::VideoWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VideoWriter::~VideoWriter() {
    // An MP4 without its trailer has no index to play from, so a writer dropped early still
    // completes the file. An error at this point goes unreported.
    if (impl_ && impl_->headerWritten && !impl_->finished) Finish(nullptr);
}

std::unique_ptr<VideoWriter> VideoWriter::Open(const std::filesystem::path& file, int width, int height, int framesPerSecond,
                                               std::string* error) {
    QuietFfmpegLog();
    auto impl = std::make_unique<Impl>();
    impl->file = file.string();
    impl->width = width;
    impl->height = height;
    const auto fail = [&](const std::string& what) -> std::unique_ptr<VideoWriter> {
        impl->Fail(what, error);
        return nullptr;
    };
    // Clearing the lowest bit rounds down to even: 641x481 gives 640x480. A side of 1 becomes 0
    // and is refused below.
    const int videoWidth = width & ~1, videoHeight = height & ~1;
    if (videoWidth < 2 || videoHeight < 2) return fail("a video needs frames of at least 2x2 pixels, not " +
                                                       std::to_string(width) + "x" + std::to_string(height));
    if (framesPerSecond <= 0) return fail("the frame rate must be more than 0");

    int status = avformat_alloc_output_context2(&impl->format, nullptr, "mp4", impl->file.c_str());
    if (status < 0 || !impl->format) return fail("cannot make an MP4 file: " + AvErrorText(status));
    std::string why;
    // The container has to exist first, because its flags decide how the encoder is opened.
    impl->codec = OpenEncoder(videoWidth, videoHeight, framesPerSecond,
                              (impl->format->oformat->flags & AVFMT_GLOBALHEADER) != 0, impl->encoder, why);
    if (!impl->codec) return fail("this FFmpeg has no H.264 encoder that opens" + (why.empty() ? "" : " (" + why + ")"));

    impl->stream = avformat_new_stream(impl->format, nullptr);
    if (!impl->stream) return fail("cannot add a video stream");
    impl->stream->time_base = impl->codec->time_base;
    impl->stream->avg_frame_rate = impl->codec->framerate;
    // Copied after the encoder has opened, since its parameter sets exist only from then on.
    status = avcodec_parameters_from_context(impl->stream->codecpar, impl->codec);
    if (status < 0) return fail("cannot describe the video stream: " + AvErrorText(status));

    impl->frame = av_frame_alloc();
    impl->packet = av_packet_alloc();
    if (!impl->frame || !impl->packet) return fail("out of memory");
    impl->frame->format = AV_PIX_FMT_YUV420P;
    impl->frame->width = videoWidth;
    impl->frame->height = videoHeight;
    status = av_frame_get_buffer(impl->frame, 0);
    if (status < 0) return fail("cannot allocate a frame: " + AvErrorText(status));
    // The full-range RGB picture in the encoder's limited-range BT.601, which players assume.
    impl->scaler = sws_getContext(videoWidth, videoHeight, AV_PIX_FMT_RGBA, videoWidth, videoHeight, AV_PIX_FMT_YUV420P,
                                  SWS_POINT, nullptr, nullptr, nullptr);
    if (!impl->scaler) return fail("cannot convert RGBA to yuv420p");

    // Opening creates or truncates the file, so it waits until the encoder and converter are
    // ready: an earlier failure leaves an existing file untouched.
    status = avio_open(&impl->format->pb, impl->file.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) return fail("cannot open the file for writing: " + AvErrorText(status));
    status = avformat_write_header(impl->format, nullptr);
    if (status < 0) return fail("cannot write the MP4 header: " + AvErrorText(status));
    // From here on the destructor owes the file a trailer; without a header none may be written.
    impl->headerWritten = true;
    return std::unique_ptr<VideoWriter>(new VideoWriter(std::move(impl)));
}

bool VideoWriter::WriteFrame(const uint8_t* rgba, std::string* error) {
    Impl& w = *impl_;
    if (!w.failure.empty()) return w.Fail("", error);
    if (w.finished) return w.Fail("the video is already finished", error);
    // The encoder may still hold the previous picture's buffer. In that case the frame gets a new
    // one, so drawing into it cannot change a picture waiting to be coded.
    const int status = av_frame_make_writable(w.frame);
    if (status < 0) return w.Fail("cannot reuse the frame: " + AvErrorText(status), error);
    // The stride is the given width's, so an odd last column is simply not read.
    const uint8_t* source[4] = {rgba, nullptr, nullptr, nullptr};
    const int strides[4] = {w.width * 4, 0, 0, 0};
    sws_scale(w.scaler, source, strides, 0, w.frame->height, w.frame->data, w.frame->linesize);
    // At 30 fps, pts 60 is shown at 2 seconds. The count rises only after Encode succeeds.
    w.frame->pts = w.frames;
    if (!w.Encode(w.frame, error)) return false;
    ++w.frames;
    return true;
}

bool VideoWriter::Finish(std::string* error) {
    Impl& w = *impl_;
    // A repeated call touches nothing and gives the stored outcome again.
    if (w.finished) return w.failure.empty() || w.Fail("", error);
    // Set before the work, so that the destructor does not write a second trailer after a failure
    // below.
    w.finished = true;
    // After an earlier failure the draining is skipped, but the trailer and the close still run to
    // release the muxer's state and the file.
    bool ok = w.failure.empty() && w.Encode(nullptr, error);
    const int status = av_write_trailer(w.format);
    if (ok && status < 0) ok = w.Fail("writing the MP4 index: " + AvErrorText(status), error);
    const int closed = avio_closep(&w.format->pb);
    if (ok && closed < 0) ok = w.Fail("closing the file: " + AvErrorText(closed), error);
    // If WriteFrame had failed before, Fail was not called here, so the stored text is passed on
    // now.
    if (!ok && error && error->empty()) *error = w.failure;
    return ok;
}

int VideoWriter::framesWritten() const { return impl_->frames; }
int VideoWriter::videoWidth() const { return impl_->frame->width; }
int VideoWriter::videoHeight() const { return impl_->frame->height; }
const std::string& VideoWriter::encoderName() const { return impl_->encoder; }

}  // namespace lp

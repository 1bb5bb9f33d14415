/*
 * Decodes a clip on a worker thread and hands its pictures and sound to the main thread through
 * two rings guarded by one mutex. The worker opens the source, then reads packet by packet: video
 * goes through the decoder and converter into the frame ring, sound through the resampler into the
 * audio ring. It sleeps while the frame ring is full or after a pass that does not loop, until a
 * pop, a rewind or the destructor wakes it. The shared pass number moves on at each restart, so
 * work begun under an older number can be told apart and dropped.
 */
#include "platform/media/ffmpeg/video_decoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/media/ffmpeg/av_error.h"
#include "platform/media/ffmpeg/decoder_context.h"
#include "platform/media/ffmpeg/video_audio_resampler.h"
#include "platform/media/ffmpeg/video_audio_ring.h"
#include "platform/media/ffmpeg/video_converter.h"
#include "platform/media/ffmpeg/video_input.h"
#include "platform/media/ffmpeg/video_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lp {

namespace {
constexpr size_t kAudioChunks = 512;  // decoded sound frames held at most (~10 s of AAC)
constexpr double kEarlyEndSlack = 0.5;  // seconds of video a clip may lack against its stated duration

std::string At(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}
}  // namespace

struct VideoDecoder::Impl {
    Impl(VideoSource s, VideoDecoderOptions o) : source(std::move(s)), options(o) {}

    // ---- worker -------------------------------------------------------------------------------

    void Run() {
        // Close() runs before the lock is taken and before done_ is set, so whoever sees done_
        // knows the FFmpeg side is already gone. An opening failure sets ready_ too, which
        // releases WaitReady().
        std::string problem = Open();
        if (problem.empty()) Decode();
        Close();
        std::lock_guard lock(mutex);
        if (!problem.empty()) {
            problem_ = std::move(problem);
            failed_ = ready_ = true;
        }
        done_ = true;
        changed.notify_all();
    }

    // The FFmpeg side ends on the thread that made it (its own threads included).
    void Close() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        resampler.reset();
        converter.Reset();
        audio.Close();
        video.Close();
        input.Close();
    }

    // Returns an empty string on success, else the reason. It may return half opened: Run() calls
    // Close() either way.
    std::string Open() {
        if (std::string p = input.Open(source, &stopFlag); !p.empty()) return p;
        if (std::string p = video.Open(*input.video(), options.threads); !p.empty()) return p;
        const AVCodecContext& codec = *video.get();
        // Each side falls back on its own: an outputWidth of 640 with outputHeight 0 on a
        // 1920x1080 clip gives 640x1080, so the aspect ratio is the caller's concern.
        width_ = options.outputWidth > 0 ? options.outputWidth : codec.width;
        height_ = options.outputHeight > 0 ? options.outputHeight : codec.height;
        if (width_ <= 0 || height_ <= 0) return "no picture size";
        if (width_ > kMaxVideoSide || height_ > kMaxVideoSide) return "too large a picture";
        // A sound track that cannot be decoded leaves the clip silent, not broken.
        if (options.audio.channels > 0 && options.audio.sampleRate > 0 && input.audio() &&
            audio.Open(*input.audio(), 1).empty())
            resampler.emplace(options.audio.sampleRate, options.audio.channels);
        // The demuxer skips what is not played.
        for (unsigned i = 0; i < input.format()->nb_streams; ++i) {
            AVStream* s = input.format()->streams[i];
            // An audio stream whose decoder did not open is discarded here too, so its packets are
            // not read for nothing.
            if (s != input.video() && !(audio.get() && s == input.audio())) s->discard = AVDISCARD_ALL;
        }
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet) return "out of memory";
        frameDuration = input.frameDuration();
        // One frame before zero, so that a first picture without a timestamp lands on 0 in
        // Deliver().
        lastPts = -frameDuration;
        // The main thread may already be calling Front() or Rewind() while the source opens, so
        // the rings are set up under the lock.
        std::lock_guard lock(mutex);
        // At least one buffer, or Deliver() would wait for ever. A 1920x1080 output takes
        // 2,073,600 pixels a buffer, four times over with the default queue.
        ring.Reset(std::max(options.queueFrames, 1), static_cast<size_t>(width_) * static_cast<size_t>(height_));
        if (resampler)
            audioRing.Reset(static_cast<size_t>(options.audio.sampleRate * std::max(options.audioSeconds, 0.1)),
                            options.audio.channels, kAudioChunks);
        loop_ = options.loop;
        return {};
    }

    // Runs until stop_ is set. Each turn first looks for a stop or rewind request, then handles
    // one packet; the local `idle` means this pass is over and the next turn must sleep.
    void Decode() {
        bool idle = false;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (idle) {
                    // Tells WaitFront() that nothing more will come by itself; without it a caller
                    // facing an empty ring would sleep on.
                    idle_ = true;
                    changed.notify_all();
                    wake.wait(lock, [&] { return stop_ || rewind_; });
                    idle_ = idle = false;
                }
                if (stop_) return;
                if (rewind_) {
                    rewind_ = false;
                    // Takes the latest number, so two rewinds in quick succession cost one seek
                    // and the worker goes straight to the second pass.
                    pass = pass_;
                    lock.unlock();
                    if (!SeekToStart()) idle = true;
                    continue;
                }
            }
            const int read = av_read_frame(input.format(), packet);
            if (read == AVERROR_EOF) {
                // True means that a new pass has begun or that a request is pending; either way
                // the next turn carries on without sleeping.
                idle = !EndOfPass();
                continue;
            }
            if (read < 0) {
                // A stop makes the blocked read return an error as well, and that is no fault of
                // the file.
                if (!stopFlag.load()) Fail("cannot be read past " + At(lastEnd) + " (" + AvErrorText(read) + ")");
                idle = true;
                continue;
            }
            bool ok = true;
            if (packet->stream_index == input.video()->index) ok = DecodeVideo(packet);
            else if (audio.get() && packet->stream_index == input.audio()->index) DecodeAudio(packet);
            av_packet_unref(packet);
            if (!ok) idle = true;
        }
    }

    // False once decoding cannot go on (the reason is queued).
    bool DecodeVideo(const AVPacket* p) {
        AVCodecContext* codec = video.get();
        int result = avcodec_send_packet(codec, p);
        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            Fail("cannot be decoded past " + At(lastEnd) + " (" + AvErrorText(result) + ")");
            return false;
        }
        // One packet may yield no picture or several. Emptying the decoder down to EAGAIN lets it
        // accept the next packet.
        while ((result = avcodec_receive_frame(codec, frame)) >= 0) {
            const Delivery delivery = Deliver();
            av_frame_unref(frame);
            if (delivery == Delivery::Broken) return false;
            if (delivery == Delivery::Interrupted) return true;  // the rewind or stop flushes the rest
        }
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            Fail("cannot be decoded past " + At(lastEnd) + " (" + AvErrorText(result) + ")");
            return false;
        }
        return true;
    }

    void DecodeAudio(const AVPacket* p) {
        AVCodecContext* codec = audio.get();
        if (avcodec_send_packet(codec, p) < 0) return;  // a damaged sound packet is skipped, not fatal
        const AVStream* stream = input.audio();
        while (avcodec_receive_frame(codec, frame) >= 0) {
            const float* samples = nullptr;
            const size_t frames = resampler->Convert(*frame, samples);
            // Sound without a timestamp follows on from the end of the previous chunk.
            double pts = audioNext;
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
                pts = static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base) - input.startSeconds();
            // Sound is timed from the video's start, so both share one zero: a chunk stamped 2.0 s
            // in a clip whose video starts at 0.5 s gets 1.5 s. With 1024 frames at 48000 Hz, the
            // next chunk is then expected at about 1.521 s.
            audioNext = pts + static_cast<double>(frames) / options.audio.sampleRate;
            av_frame_unref(frame);
            if (!frames) continue;
            std::lock_guard lock(mutex);
            // A rewind may have come while this chunk was decoded; its sound belongs to the old
            // pass and is dropped.
            if (pass == pass_ && !rewind_) audioRing.Push(pass, pts, samples, frames);
        }
    }

    // Queued: the frame is in the ring. Interrupted: a stop or rewind came first. Broken: the
    // conversion failed and the failure is already recorded.
    enum class Delivery { Queued, Interrupted, Broken };

    // Turns the decoded `frame` into a queued entry. The lock is held to take a buffer and to
    // queue it, but not during the conversion, so the main thread can go on popping meanwhile.
    Delivery Deliver() {
        const double tb = av_q2d(input.video()->time_base);
        double duration = frame->pkt_duration > 0 ? static_cast<double>(frame->pkt_duration) * tb : frameDuration;
        // The fallback is one frame after the previous picture. With a stamp, a time base of
        // 1/90000, a start of 9000 and a stamp of 12600 give 3600 / 90000 = 0.04 s.
        double pts = lastPts + frameDuration;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            pts = static_cast<double>(frame->best_effort_timestamp - input.startTimestamp()) * tb;
        if (!(duration > 0)) duration = frameDuration;
        int buffer = -1;
        {
            std::unique_lock lock(mutex);
            // Needs both a free buffer and a free entry, since End entries take up room without
            // holding a buffer.
            wake.wait(lock, [&] { return stop_ || rewind_ || (ring.HasFreeBuffer() && ring.HasRoom()); });
            if (stop_ || rewind_) return Delivery::Interrupted;
            buffer = ring.TakeBuffer();
        }
        // The buffer is the worker's alone until it is queued.
        std::vector<Color32>& pixels = ring.Buffer(buffer);
        if (pixels.size() != ring.pixelsPerFrame()) pixels.resize(ring.pixelsPerFrame());
        const bool converted = converter.Convert(*frame, width_, height_, pixels.data());
        // Rewind() may have cleared the ring during the conversion. This buffer was in neither the
        // ring nor the free list then, so each path below must queue it or give it back, or the
        // pool shrinks.
        std::lock_guard lock(mutex);
        if (!converted) {
            ring.GiveBack(buffer);
            QueueFailure("the picture at " + At(pts) + " cannot be converted");
            return Delivery::Broken;
        }
        if (pass != pass_ || rewind_) {
            ring.GiveBack(buffer);
            return Delivery::Interrupted;
        }
        ring.Push({VideoFrameEntry::Kind::Frame, buffer, pts, pass, false});
        lastPts = pts;
        // The maximum keeps the end from moving back if a picture carries an earlier time than the
        // one before.
        lastEnd = std::max(lastEnd, pts + duration);
        ++framesThisPass;
        ready_ = true;
        changed.notify_all();
        return Delivery::Queued;
    }

    // The file is read to its end: drains the decoder and ends the pass. True when the next
    // pass has begun by itself (looping).
    bool EndOfPass() {
        if (!DecodeVideo(nullptr)) return false;
        std::unique_lock lock(mutex);
        if (stop_ || rewind_) return true;  // the loop at the top takes the request
        // Stopping here keeps a looping clip without pictures from spinning through empty passes,
        // and ensures that an End follows at least one frame of its pass.
        if (framesThisPass == 0) {
            QueueFailure(pass == 0 ? "no video frame that can be decoded" : "cannot go back to its start");
            return false;
        }
        // A file cut short whose container keeps no index of its frames reads as a clean end.
        if (const double stated = input.videoDuration(); lastEnd + kEarlyEndSlack < stated) {
            QueueFailure("ends at " + At(lastEnd) + " of its " + At(stated) + " (truncated?)");
            return false;
        }
        wake.wait(lock, [&] { return stop_ || rewind_ || ring.HasRoom(); });
        if (stop_ || rewind_) return true;
        // Read once, so the entry's loopsOn and what the worker then does agree even if SetLoop()
        // is called right after.
        const bool loops = loop_;
        ring.Push({VideoFrameEntry::Kind::End, -1, lastEnd, pass, loops});
        changed.notify_all();
        if (!loops) return false;
        // Still under the lock that queued the End, so no rewind can slip in between. The lock is
        // released next because SeekToStart() takes it itself on failure.
        pass = ++pass_;
        lock.unlock();
        return SeekToStart();
    }

    bool SeekToStart() {
        // BACKWARD lands on a keyframe at or before the start, where decoding can begin. If that
        // is refused, the second call accepts any position up to the start.
        int result = av_seek_frame(input.format(), input.video()->index, input.startTimestamp(), AVSEEK_FLAG_BACKWARD);
        if (result < 0)
            result = avformat_seek_file(input.format(), input.video()->index, INT64_MIN, input.startTimestamp(),
                                        input.startTimestamp(), 0);
        // Drops pictures and sound of the old pass. A drained decoder also refuses new packets
        // until it is flushed.
        video.Flush();
        audio.Flush();
        if (resampler) resampler->Reset();
        lastPts = -frameDuration;
        lastEnd = audioNext = 0;
        framesThisPass = 0;
        // Checked after the reset, so the Failed entry carries 0 as its end and not the previous
        // pass's.
        if (result < 0) {
            std::lock_guard lock(mutex);
            QueueFailure("cannot go back to its start (" + AvErrorText(result) + ")");
            return false;
        }
        return true;
    }

    void Fail(const std::string& reason) {
        std::lock_guard lock(mutex);
        QueueFailure(reason);
    }

    // With the lock held. The pass ends at the last frame decoded; the first reason is kept.
    void QueueFailure(const std::string& reason) {
        // Before the first frame, failure shows through failed_ and no entry is queued; later it
        // travels as a Failed entry behind the frames still to be shown. Once stopping, errors are
        // of no interest.
        if (stop_) return;
        if (!ready_) {
            failed_ = ready_ = true;
        } else if (ring.HasRoom()) {
            ring.Push({VideoFrameEntry::Kind::Failed, -1, lastEnd, pass, false});
        }
        // reported_ stays set after TakeProblem(), so a clip that fails in every pass gives its
        // reason once.
        if (!reported_) {
            problem_ = reason;
            reported_ = true;
        }
        changed.notify_all();
    }

    VideoSource source;
    VideoDecoderOptions options;
    std::atomic<bool> stopFlag{false};  // read by FFmpeg's interrupt callback
    VideoInput input;
    DecoderContext video, audio;
    VideoConverter converter;
    std::optional<VideoAudioResampler> resampler;
    // Shared by the video and sound paths, which is why each unreferences it before the next use.
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    double frameDuration = 1.0 / 25.0;
    int64_t pass = 0;  // the pass the worker decodes
    double lastPts = -1.0 / 25.0, lastEnd = 0, audioNext = 0;
    size_t framesThisPass = 0;

    // Shared with the main thread, under `mutex`.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;  // the main thread waits for frames
    std::condition_variable wake;             // the worker waits for room or a request
    VideoFrameRing ring;
    VideoAudioRing audioRing;
    int width_ = 0, height_ = 0;
    // The pass wanted now; the worker's own `pass` lags behind it from a Rewind() until the worker
    // takes the request.
    int64_t pass_ = 0;
    bool loop_ = false;
    bool stop_ = false, rewind_ = false, idle_ = false;
    bool ready_ = false, failed_ = false, done_ = false, reported_ = false;
    std::string problem_;
    std::thread thread;
};

VideoDecoder::VideoDecoder(VideoSource source, VideoDecoderOptions options)
    : impl_(std::make_unique<Impl>(std::move(source), options)) {
    // Started once Impl is fully built. The raw pointer stays valid because the destructor joins
    // the thread before impl_ is released.
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the lock so that a worker just about to wait cannot miss it. The wake then
        // ends a wait, and stopFlag ends a blocking read; without both, the join could hang.
        impl_->stop_ = true;
    }
    impl_->stopFlag = true;
    impl_->wake.notify_all();
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool VideoDecoder::ready() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ready_;
}

void VideoDecoder::WaitReady() const {
    std::unique_lock lock(impl_->mutex);
    // done_ covers a worker that ended without ever queuing a frame.
    impl_->changed.wait(lock, [this] { return impl_->ready_ || impl_->done_; });
}

bool VideoDecoder::failed() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->failed_;
}

std::string VideoDecoder::TakeProblem() {
    std::lock_guard lock(impl_->mutex);
    return std::exchange(impl_->problem_, {});
}

int VideoDecoder::width() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->width_;
}

int VideoDecoder::height() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->height_;
}

bool VideoDecoder::Front(VideoFrameEntry& entry) const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->ring.empty()) return false;
    // A copy, since the slot may be reused once the lock is gone. The pixels stay in the ring
    // until PopInto().
    entry = *impl_->ring.Front();
    return true;
}

bool VideoDecoder::WaitFront(VideoFrameEntry& entry) const {
    std::unique_lock lock(impl_->mutex);
    // The ring is looked at again after the wait: entries still queued are handed out even if the
    // worker is idle or finished.
    impl_->changed.wait(lock, [this] { return !impl_->ring.empty() || impl_->idle_ || impl_->done_ || impl_->failed_; });
    if (impl_->ring.empty()) return false;
    entry = *impl_->ring.Front();
    return true;
}

void VideoDecoder::Pop() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ring.Pop();
    }
    // The worker may be waiting for the buffer or the entry just freed.
    impl_->wake.notify_all();
}

void VideoDecoder::PopInto(std::vector<Color32>& pixels) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ring.PopInto(pixels);
    }
    impl_->wake.notify_all();
}

int64_t VideoDecoder::Rewind() {
    int64_t pass = 0;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ring.Clear();
        impl_->audioRing.Clear();
        impl_->rewind_ = true;
        // Cleared here and not left to the worker: a WaitFront() right after this call would
        // otherwise see the old idle state and give up before the new pass has begun.
        impl_->idle_ = false;
        pass = ++impl_->pass_;
    }
    impl_->wake.notify_all();
    return pass;
}

void VideoDecoder::SetLoop(bool loop) {
    std::lock_guard lock(impl_->mutex);
    // The worker reads this as it queues an End, so turning it on does not wake one that is
    // already idle; that takes a Rewind().
    impl_->loop_ = loop;
}

size_t VideoDecoder::TakeAudio(int64_t pass, double until, VideoAudioSink& sink) {
    // No wake is needed, as the worker does not wait for room when it pushes sound.
    std::lock_guard lock(impl_->mutex);
    return impl_->audioRing.Take(pass, until, sink);
}

}  // namespace lp

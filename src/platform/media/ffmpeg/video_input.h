#pragma once
// VideoInput: an opened container (libavformat) over a VideoSource, with its best video stream
// and, if there is one, its audio stream. Closes everything it opened.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/media/ffmpeg/memory_io.h"
#include "platform/media/ffmpeg/video_source.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lp {

class VideoInput {
public:
    VideoInput() = default;
    ~VideoInput() { Close(); }
    VideoInput(const VideoInput&) = delete;
    VideoInput& operator=(const VideoInput&) = delete;

    // Empty on success, else the reason the source is not a readable video. `stop`, when given,
    // aborts blocking reads once it turns true.
    std::string Open(const VideoSource& source, const std::atomic<bool>* stop = nullptr);
    void Close();

    AVFormatContext* format() const { return format_; }
    AVStream* video() const { return video_; }
    AVStream* audio() const { return audio_; }  // null: none, or no decoder for it
    // The video stream's first timestamp (in its time base); every time is measured from it.
    int64_t startTimestamp() const;
    double startSeconds() const;
    // Seconds per frame from the stream's rate; 1/25 when it gives none.
    double frameDuration() const;
    // The video stream's own duration in seconds, else the container's; 0 when unknown.
    double duration() const;
    // The video stream's own duration alone (Matroska keeps it in a tag); 0 when unknown.
    double videoDuration() const;
    // True when the container's index places a packet past the end of the data.
    bool IndexPointsPastEnd() const;

private:
    static int Interrupted(void* opaque);

    AVFormatContext* format_ = nullptr;
    MemoryIo memory_;  // for sources held in memory
    std::shared_ptr<const std::string> bytes_;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
};

}  // namespace lp

#pragma once
// ProbeVideo: what a clip is, read at load: its container and streams (libavformat), a
// decoder for its video, an index that fits the file, and a first picture that decodes.
#include <string>

#include "platform/media/ffmpeg/video_source.h"

namespace lp {

constexpr int kMaxVideoSide = 8192;  // larger pictures are refused rather than allocated

struct VideoInfo {
    int width = 0;
    int height = 0;
    double duration = 0;   // seconds; 0 when the container does not say
    double frameRate = 0;  // frames per second
    bool hasAudio = false;
    std::string codec;
};

// Empty when the source is a playable video (and `info` is filled), else the reason it is not.
std::string ProbeVideo(const VideoSource& source, VideoInfo& info);

}  // namespace lp

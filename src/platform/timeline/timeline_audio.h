#pragma once
// TimelineAudio: how audio clips reach the audio manager. The manager sets `play` when it
// exists (one per runtime: Global<TimelineAudio>()); until then a clip
// only logs what it would play.
#include <functional>
#include <string>

namespace lp {

struct TimelineAudio {
    std::function<void(const std::string& item)> play;
};

}  // namespace lp

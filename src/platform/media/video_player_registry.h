#pragma once
// VideoPlayerRegistry: the live video players of one runtime, advanced together in frame
// phase 10 (render), just before the frame is drawn.
#include "platform/engine/live_registry.h"

namespace lp {

class VideoPlayer;

class VideoPlayerRegistry : public LiveRegistry<VideoPlayer> {
public:
    VideoPlayerRegistry();
    // The registry of the current runtime.
    static VideoPlayerRegistry& Get();
};

}  // namespace lp

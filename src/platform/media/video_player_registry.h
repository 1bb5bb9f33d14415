#pragma once
// VideoPlayerRegistry: the live video players of one runtime, advanced together in frame
// phase 10 (render), just before the frame is drawn. A player joins when it wakes and leaves
// when it is destroyed. The walk sees the list as it was when the phase began: a player that
// wakes during it joins next frame, and one that is destroyed or disabled during it is skipped.
#include <cstddef>

#include "platform/engine/live_components.h"

namespace lp {

class VideoPlayer;

class VideoPlayerRegistry {
public:
    VideoPlayerRegistry();
    ~VideoPlayerRegistry();
    VideoPlayerRegistry(const VideoPlayerRegistry&) = delete;
    VideoPlayerRegistry& operator=(const VideoPlayerRegistry&) = delete;

    // The registry of the current runtime.
    static VideoPlayerRegistry& Get();

    void AdvanceAll(double dt);
    size_t size() const;

private:
    friend class VideoPlayer;
    void Add(VideoPlayer* player);
    void Remove(VideoPlayer* player);

    LiveComponents<VideoPlayer> players_;
};

}  // namespace lp

#include "platform/media/video_player_registry.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/engine/runtime.h"
#include "platform/media/video_player.h"

namespace lp {

VideoPlayerRegistry::VideoPlayerRegistry() {
    Runtime& runtime = Runtime::Current();
    runtime.AddPhaseHook(Phase::Render, [this, &runtime] { AdvanceAll(runtime.time().deltaTime); });
}

VideoPlayerRegistry::~VideoPlayerRegistry() {
    for (VideoPlayer* player : players_)
        if (player) player->registry_ = nullptr;
}

VideoPlayerRegistry& VideoPlayerRegistry::Get() { return Runtime::Current().Global<VideoPlayerRegistry>(); }

void VideoPlayerRegistry::Add(VideoPlayer* player) { players_.push_back(player); }

void VideoPlayerRegistry::Remove(VideoPlayer* player) {
    const auto it = std::find(players_.begin(), players_.end(), player);
    if (it == players_.end()) return;
    if (walking_ > 0) {
        *it = nullptr;
        dirty_ = true;
    } else {
        players_.erase(it);
    }
}

size_t VideoPlayerRegistry::size() const {
    return static_cast<size_t>(std::count_if(players_.begin(), players_.end(), [](const auto* p) { return p != nullptr; }));
}

void VideoPlayerRegistry::AdvanceAll(double dt) {
    ++walking_;
    // Indexes, not iterators: a player that wakes during the walk grows the list.
    const size_t count = players_.size();
    for (size_t i = 0; i < count; ++i) {
        VideoPlayer* player = players_[i];
        if (!player || player->isDestroying() || !player->isActiveAndEnabled()) continue;
        const Ref<VideoPlayer> alive(player);  // a handler may destroy it
        try {
            player->Advance(dt);
        } catch (const std::exception& e) {
            LogError("Exception in VideoPlayer \"" + (alive.alive() ? player->name() : std::string("?")) + "\": " + e.what());
        }
    }
    if (--walking_ == 0 && dirty_) {
        std::erase(players_, nullptr);
        dirty_ = false;
    }
}

}  // namespace lp

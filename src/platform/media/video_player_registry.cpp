#include "platform/media/video_player_registry.h"

#include <exception>
#include <string>

#include "platform/engine/runtime.h"
#include "platform/media/video_player.h"

namespace lp {

VideoPlayerRegistry::VideoPlayerRegistry() {
    Runtime& runtime = Runtime::Current();
    runtime.AddPhaseHook(Phase::Render, HookOrder::VideoPlayers, [this, &runtime] { AdvanceAll(runtime.time().deltaTime); });
}

VideoPlayerRegistry::~VideoPlayerRegistry() {
    players_.ForEach([](VideoPlayer* player) { player->registry_ = nullptr; });
}

VideoPlayerRegistry& VideoPlayerRegistry::Get() { return Global<VideoPlayerRegistry>(); }

void VideoPlayerRegistry::Add(VideoPlayer* player) { players_.Add(player); }

void VideoPlayerRegistry::Remove(VideoPlayer* player) { players_.Remove(player); }

size_t VideoPlayerRegistry::size() const { return players_.size(); }

void VideoPlayerRegistry::AdvanceAll(double dt) {
    players_.Walk([dt](VideoPlayer* player) {
        const Ref<VideoPlayer> alive(player);  // a handler may destroy it
        try {
            player->Advance(dt);
        } catch (const std::exception& e) {
            LogError("Exception in VideoPlayer \"" + (alive.alive() ? player->name() : std::string("?")) + "\": " + e.what());
        }
    });
}

}  // namespace lp

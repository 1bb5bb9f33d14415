/*
 * Sets up the players' registry by giving its base the render phase, the hook order and a label
 * function that tolerates a null player.
 */
#include "platform/media/video_player_registry.h"

#include "platform/engine/global.h"
#include "platform/media/video_player.h"

namespace lp {

VideoPlayerRegistry::VideoPlayerRegistry()
    : LiveRegistry(Phase::Render, HookOrder::VideoPlayers, [](const VideoPlayer* player) {
          return "VideoPlayer \"" + (player ? player->name() : std::string("?")) + "\"";
      }) {}

VideoPlayerRegistry& VideoPlayerRegistry::Get() { return Global<VideoPlayerRegistry>(); }

}  // namespace lp

#pragma once
// The phases of a frame, and the order of the services' work within them.
#include <cstddef>
#include <cstdint>

namespace lp {

// The phases of a frame, in order.
enum class Phase : uint8_t {
    Idle,         // between frames
    SceneChange,  // 1
    Time,         // 2 time and input
    Fixed,        // 3
    Start,        // 4
    Update,       // 5
    Routines,     // 6
    Tweens,       // 7
    Timelines,    // 8
    LateUpdate,   // 9
    Render,       // 10
    EndOfFrame,   // 11 end-of-frame waits, then deferred destroys
};
inline constexpr size_t kPhaseCount = static_cast<size_t>(Phase::EndOfFrame) + 1;

// The services' work within a phase, in the order it runs there. Fixed here rather than left
// to the order in which the services happened to be first used. Work handed over with
// Runtime::Post runs before all of these in its phase.
enum class HookOrder : uint8_t {
    BackendRetry,     // Routines: writes a store did not take are offered again
    Routines,         // Routines: component and scheduler routines resume
    TrackerCamera,    // Routines: the AR camera follows the target the app placed this frame
    Tweens,           // Tweens
    Directors,        // Timelines
    VideoPlayers,     // Render: each player's picture for this frame
    Audio,            // Render: sounds that ended are let go
    EndOfFrameWaits,  // EndOfFrame: before the deferred destroys
};

}  // namespace lp

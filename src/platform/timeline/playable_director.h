#pragma once
// PlayableDirector: plays a TimelineAsset against the objects around its own object.
//   Play()    from the start, or from the paused time after Pause() (Resume() is the same)
//   Pause()   keeps the time
//   Stop()    back to time 0; activation targets get back the state they had before Play
// Frame phase 8 moves every playing, enabled director on by deltaTime, so its time is the time
// played since Play (a Play before this frame's phase 8 does not move it in that phase). Each
// advance applies the state at the new time (activation, animation), then fires the audio and
// signal clips the playhead passed, in time order: those with previous < time <= new, and
// those at exactly 0 on the first advance after a Play from the start.
// At the end of the timeline: wrap none applies the final state and stops (activation targets
// stay as the timeline left them); hold stays on the final state, still playing; loop starts
// over and fires the clips of every pass (at most 100 whole passes a frame). A zero-length
// timeline cannot loop and holds instead.
// Signals may stop, pause, replace or destroy the director firing them; the advance ends there.
// A disabled director keeps its state and waits. Targets are bound when the asset is set and
// at each Play from the start; one that has gone by the time it plays is skipped.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/read_context.h"
#include "platform/timeline/timeline_asset.h"
#include "platform/timeline/timeline_binding.h"

namespace lp {

class DirectorRegistry;
template <class T>
class LiveRegistry;

enum class PlayState : uint8_t { Stopped, Playing, Paused };

class PlayableDirector : public Component {
public:
    // Settings.
    bool playOnAwake = true;                   // play when first enabled
    std::optional<DirectorWrapMode> wrapMode;  // none: the asset's

    const std::shared_ptr<TimelineAsset>& playableAsset() const { return asset_; }
    // Stops playback (even when the asset is the same) and binds the new asset's targets.
    void SetPlayableAsset(std::shared_ptr<TimelineAsset> asset);

    void Play();
    void Pause();
    void Resume();  // Play after Pause; nothing otherwise
    void Stop();
    // Applies the state at the current time (activation, animation); fires nothing.
    void Evaluate();

    PlayState state() const { return state_; }
    bool isPlaying() const { return state_ == PlayState::Playing; }
    double time() const { return time_; }
    double duration() const { return asset_ ? asset_->duration : 0.0; }
    DirectorWrapMode effectiveWrapMode() const;

    // Raised on every change to that state; `stopped` also when the end stops it.
    Event<PlayableDirector*> played, paused, stopped;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    friend class LiveRegistry<PlayableDirector>;
    struct SavedActivation {
        Ref<GameObject> object;
        bool active = false;
    };
    // What a user callback may have changed: false once the director is gone or has been
    // played, paused, stopped or given another asset since `epoch`.
    struct Watch {
        Ref<PlayableDirector> self;
        uint32_t epoch;
        bool Holds() const { return self.alive() && self.raw()->epoch_ == epoch; }
    };

    void Advance(double dt);  // frame phase 8, through the registry
    void Loop(const TimelineAsset& asset, double from, double to, bool fromStart, const Watch& watch);
    bool Apply(const TimelineAsset& asset, double time, const Watch& watch);
    bool Animate(GameObject& target, const AnimationClip& clip, const TimelineBinding::Clip& bound, double time,
                 const Watch& watch);
    bool Fire(const TimelineAsset& asset, double from, double to, bool includeFrom, const Watch& watch);
    void Signal(const SignalClip& clip, const TimelineBinding::Clip& bound);
    void End();
    void Bind();
    void SaveActivation();
    void Trace(std::string_view what) const;
    Watch Watching() { return {Ref<PlayableDirector>(this), epoch_}; }

    DirectorRegistry* registry_ = nullptr;  // while awake
    std::shared_ptr<TimelineAsset> asset_;
    TimelineBinding binding_;
    bool bound_ = false;
    std::vector<SavedActivation> saved_;  // restored by Stop
    PlayState state_ = PlayState::Stopped;
    double time_ = 0;
    bool atStart_ = false;      // the next advance also fires the clips at time 0
    int64_t stillFrame_ = -1;   // the frame whose advance does not move the playhead
    bool enabledBefore_ = false;
    uint32_t epoch_ = 0;  // changes at every play, pause, stop and asset change
    ReadContext fieldWriter_{"", nullptr};  // field animations write through the registry
};

template <>
struct EnumNames<PlayState> {
    static constexpr std::array entries{std::pair{"Stopped", PlayState::Stopped}, std::pair{"Playing", PlayState::Playing},
                                        std::pair{"Paused", PlayState::Paused}};
};

// An optional wrap mode: null (or absent) follows the asset.
template <>
struct Codec<std::optional<DirectorWrapMode>> {
    static constexpr const char* kValueType = "one of none, hold, loop, or null for the timeline's own";
    static void Read(std::optional<DirectorWrapMode>& out, const Json& j, ReadContext& ctx);
    static Json Write(const std::optional<DirectorWrapMode>& mode);
};

}  // namespace lp

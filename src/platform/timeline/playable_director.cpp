/*
 * Plays a timeline on scene objects: it moves a playhead, sets activation and animated values for
 * the new time, then fires the audio and signal cues passed on the way. Play binds the tracks to
 * objects and saves their active flags, Advance does the work of a frame, and Stop puts the flags
 * back, while a natural end leaves them. Signals, setters and activation can call back into the
 * director, so long steps carry a Watch and give up once it no longer holds. The lower part
 * registers the component and reads its timeline setting.
 */
#include "platform/timeline/playable_director.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/engine/current.h"
#include "platform/engine/load_check.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/timeline/director_registry.h"
#include "platform/timeline/timeline_audio.h"

namespace lp {

namespace {
constexpr int64_t kMaxLoopPassesPerAdvance = 100;  // a tiny looping timeline must not stall the frame

// With no player installed the item is just logged. A standard exception from the player is logged
// too, so the remaining cues still fire.
void PlayAudio(const std::string& item) {
    TimelineAudio& audio = Global<TimelineAudio>();
    if (!audio.play) {
        LogInfo("Timeline audio: play \"" + item + "\"");
        return;
    }
    try {
        audio.play(item);
    } catch (const std::exception& e) {
        LogError("Exception in timeline audio \"" + item + "\": " + e.what());
    }
}
}  // namespace

// The director's own setting wins over the timeline's; with neither a setting nor a timeline the
// mode is None.
DirectorWrapMode PlayableDirector::effectiveWrapMode() const {
    if (wrapMode) return *wrapMode;
    return asset_ ? asset_->wrapMode : DirectorWrapMode::None;
}

// ---- lifecycle ------------------------------------------------------------------------------

void PlayableDirector::Awake() {
    registry_ = &DirectorRegistry::Get();
    registry_->Add(this);
}

void PlayableDirector::OnEnable() {
    // The flag is set on the first enable whether or not playOnAwake is on, so enabling the object
    // again does not start the timeline a second time.
    if (std::exchange(enabledBefore_, true)) return;
    if (playOnAwake) Play();
}

void PlayableDirector::OnDestroy() {
    // registry_ is null if Awake has not run, in which case there is nothing to remove.
    if (registry_) registry_->Remove(this);
    registry_ = nullptr;
}

// ---- control --------------------------------------------------------------------------------

void PlayableDirector::SetPlayableAsset(std::shared_ptr<TimelineAsset> asset) {
    asset_ = std::move(asset);
    // The old binding is dropped before Stop, because Stop calls out to handlers. If one of them
    // calls Play, it sees the new timeline with bound_ false and binds it itself.
    binding_.Clear();
    bound_ = false;
    ++epoch_;
    const Ref<PlayableDirector> self(this);
    Stop();
    // A `stopped` handler may have played it (bound) or destroyed it.
    if (self.alive() && asset_ && !bound_) Bind();
}

void PlayableDirector::Play() {
    if (!asset_ || state_ == PlayState::Playing) return;
    // A paused director skips this block and goes on from time_ with its binding and saved flags.
    // A fresh start must bind first, since SaveActivation asks the binding for the track targets.
    if (state_ == PlayState::Stopped) {
        Bind();
        SaveActivation();
        time_ = 0;
        // Lets the first Advance include cues at exactly 0, which the usual open start of the
        // interval would leave out.
        atStart_ = true;
    }
    // The playhead counts the time since this call, like a routine's wait: played before this
    // frame's timeline phase, it does not move in that phase.
    const Runtime& runtime = Runtime::Current();
    const Phase phase = runtime.phase();
    // Played from a routine in frame 30, before the timeline phase, the playhead stays at its
    // place in frame 30 and adds its first dt in frame 31. Played when idle or in a later phase,
    // it gets -1 and moves at the next advance.
    stillFrame_ = phase != Phase::Idle && phase <= Phase::Timelines ? runtime.frame() : -1;
    state_ = PlayState::Playing;
    ++epoch_;
    Trace("played");
    // Raised last, so a handler that pauses or stops the director finds the new state already in
    // place.
    played.Raise(this);
}

void PlayableDirector::Pause() {
    if (state_ != PlayState::Playing) return;
    state_ = PlayState::Paused;
    ++epoch_;
    Trace("paused");
    paused.Raise(this);
}

void PlayableDirector::Resume() {
    // The test matters because Play on a stopped director would start it from the beginning.
    if (state_ == PlayState::Paused) Play();
}

void PlayableDirector::Stop() {
    if (state_ == PlayState::Stopped) return;
    state_ = PlayState::Stopped;
    time_ = 0;
    atStart_ = false;
    ++epoch_;
    // Taken after this method's own changes, so it covers what happens during the SetActive calls
    // below.
    const Watch watch = Watching();
    // Moved to a local list, because SetActive can lead to Play, and its SaveActivation would
    // rewrite saved_ during the loop.
    const std::vector<SavedActivation> saved = std::exchange(saved_, {});
    for (const SavedActivation& s : saved)
        if (GameObject* object = s.object.get()) {
            object->SetActive(s.active);
            // Something took over while the flags were being restored, so the rest of the list and
            // the `stopped` event are dropped.
            if (!watch.Holds()) return;
        }
    Trace("stopped");
    stopped.Raise(this);
}

// Shows the state at the current playhead without firing cues or saving active flags. The local
// shared pointer keeps the timeline alive if a setter replaces it during Apply.
void PlayableDirector::Evaluate() {
    if (!asset_) return;
    if (!bound_) Bind();
    const std::shared_ptr<TimelineAsset> asset = asset_;
    Apply(*asset, time_, Watching());
}

// Reaching the end with wrap none: the final state stays, so nothing is restored.
void PlayableDirector::End() {
    state_ = PlayState::Stopped;
    time_ = 0;
    atStart_ = false;
    ++epoch_;
    // With the list dropped, the end state becomes the new starting point: an object that was
    // inactive and ended active is saved as active by the next Play.
    saved_.clear();
    Trace("ended");
    stopped.Raise(this);
}

// Needs a non-null asset_, which each caller checks first.
void PlayableDirector::Bind() {
    binding_.Bind(*asset_, *gameObject());
    bound_ = true;
}

void PlayableDirector::SaveActivation() {
    saved_.clear();
    for (size_t t = 0; t < asset_->tracks.size(); ++t) {
        if (asset_->tracks[t].type != TrackType::Activation) continue;
        GameObject* object = binding_.target(t);
        // Several tracks may drive one object; it is saved once. A track without a target has
        // nothing to save.
        if (!object || std::any_of(saved_.begin(), saved_.end(), [&](const SavedActivation& s) { return s.object.raw() == object; }))
            continue;
        saved_.push_back({Ref<GameObject>(object), object->activeSelf()});
    }
}

void PlayableDirector::Trace(std::string_view what) const {
    // registry_ is null before Awake and after OnDestroy, so the trace falls back to the current
    // registry.
    const DirectorRegistry& registry = registry_ ? *registry_ : DirectorRegistry::Get();
    if (registry.trace) registry.trace("director " + gameObject()->Path() + " " + std::string(what));
}

// ---- playing --------------------------------------------------------------------------------

void PlayableDirector::Advance(double dt) {
    if (state_ != PlayState::Playing || !asset_) return;
    const std::shared_ptr<TimelineAsset> asset = asset_;  // a signal may replace it
    const Watch watch = Watching();
    const double end = asset->duration;
    // Read and cleared in one step, so cues at the starting position are included in a single
    // advance.
    const bool fromStart = std::exchange(atStart_, false);
    const double from = time_;
    const double to = CurrentFrame() == stillFrame_ ? from : from + dt;
    if (to < end) {
        // time_ is set before anything is called, so a signal that reads or pauses the director
        // sees the new position. Going from 1.0 to 1.5, the objects are set for 1.5 first, then
        // the cues after 1.0 up to 1.5 fire.
        time_ = to;
        if (Apply(*asset, to, watch)) Fire(*asset, from, to, fromStart, watch);
        return;
    }
    const DirectorWrapMode wrap = effectiveWrapMode();
    // A loop over a zero duration would divide by zero in Loop, so it goes on below and stays at
    // the end.
    if (wrap == DirectorWrapMode::Loop && end > 0) {
        Loop(*asset, from, to, fromStart, watch);
        return;
    }
    time_ = end;
    if (!Apply(*asset, end, watch) || !Fire(*asset, from, end, fromStart, watch)) return;
    // With hold the state remains Playing: later advances start from the end, apply the last state
    // again and find no cue after it.
    if (wrap == DirectorWrapMode::None) End();
}

// Finishes this pass, fires the whole passes `to` jumped over, then the start of the next one.
void PlayableDirector::Loop(const TimelineAsset& asset, double from, double to, bool fromStart, const Watch& watch) {
    const double end = asset.duration;
    const double over = to - end;
    // With duration 2, going from 1.5 to 6.5 gives over 4.5, rest 0.5 and passes 2. The cues after
    // 1.5 up to 2 fire, then two whole passes, then those from 0 to 0.5.
    const double rest = std::fmod(over, end);
    // Rounding rather than truncating keeps a quotient such as 1.9999999 from losing a pass.
    const auto passes = std::min(static_cast<int64_t>(std::llround((over - rest) / end)), kMaxLoopPassesPerAdvance);
    time_ = rest;
    // The objects go straight to their state at rest; the passes jumped over fire their cues but
    // are not shown.
    if (!Apply(asset, rest, watch) || !Fire(asset, from, end, fromStart, watch)) return;
    for (int64_t i = 0; i < passes; ++i)
        if (!Fire(asset, 0, end, true, watch)) return;
    Fire(asset, 0, rest, true, watch);
}

// Sets each bound target to its state at the given time. False means the watch no longer holds,
// and the caller must leave without touching the playback further.
bool PlayableDirector::Apply(const TimelineAsset& asset, double time, const Watch& watch) {
    for (size_t t = 0; t < asset.tracks.size(); ++t) {
        const TimelineTrack& track = asset.tracks[t];
        GameObject* target = binding_.target(t);
        if (!target) continue;
        if (track.type == TrackType::Activation) {
            bool inside = false;
            for (const ActivationClip& clip : track.activations) {
                // Leaving the loop here relies on the clips being sorted by start. Both ends count
                // as inside: a clip from 1 to 2 is active at 1 and at 2.
                if (clip.start > time) break;
                if (time <= clip.end) {
                    inside = true;
                    break;
                }
            }
            // SetActive is called just on a change, so an object already in the right state
            // triggers no callbacks.
            if (target->activeSelf() != inside) {
                target->SetActive(inside);
                if (!watch.Holds()) return false;
            }
        } else if (track.type == TrackType::Animation) {
            for (size_t c = 0; c < track.animations.size(); ++c) {
                const AnimationClip& clip = track.animations[c];
                // A later clip of the same property takes over from its first key.
                if (time < clip.start() && !clip.leadsChannel) continue;
                if (!Animate(*target, clip, binding_.clip(t, c), time, watch)) return false;
            }
        }
    }
    return true;
}

bool PlayableDirector::Animate(GameObject& target, const AnimationClip& clip, const TimelineBinding::Clip& bound,
                               double time, const Watch& watch) {
    const Vector3 value = clip.Sample(time);
    Transform& transform = *target.transform();
    switch (clip.property) {
        case AnimatedProperty::Position: transform.localPosition = value; return true;
        case AnimatedProperty::Euler: transform.SetLocalEulerAngles(value); return true;
        case AnimatedProperty::Scale: transform.localScale = value; return true;
        case AnimatedProperty::Field: break;
    }
    Object* component = bound.self.get();
    // The component has gone: the clip is skipped and the other tracks go on.
    if (!component) return true;
    try {
        // A field takes one number, the x of the sampled value, and goes through the same read
        // function as a loaded setting.
        clip.field->read(*component, Json(value.x), fieldWriter_);
    } catch (const std::exception& e) {
        LogError("Timeline animation of " + clip.component->name + "." + clip.field->name + ": " + e.what());
    }
    return watch.Holds();  // a setting's setter may do anything
}

// Fires the cues after from, up to and including to; includeFrom adds those at from itself. A cue
// at 1.5 fires on the step from 1.0 to 1.5 and is skipped by upper_bound on the step from 1.5 to
// 2.0. The searches need the cues sorted by time.
bool PlayableDirector::Fire(const TimelineAsset& asset, double from, double to, bool includeFrom, const Watch& watch) {
    const auto& cues = asset.cues;
    auto it = includeFrom ? std::lower_bound(cues.begin(), cues.end(), from,
                                             [](const TimelineCue& cue, double t) { return cue.time < t; })
                          : std::upper_bound(cues.begin(), cues.end(), from,
                                             [](double t, const TimelineCue& cue) { return t < cue.time; });
    for (; it != cues.end() && it->time <= to; ++it) {
        const TimelineTrack& track = asset.tracks[it->track];
        if (track.type == TrackType::Audio) PlayAudio(track.audio[it->clip].item);
        else Signal(track.signals[it->clip], binding_.clip(it->track, it->clip));
        // A cue may have stopped, replaced or destroyed the director, so this is asked before the
        // members are used again.
        if (!watch.Holds()) return false;
    }
    return true;
}

void PlayableDirector::Signal(const SignalClip& clip, const TimelineBinding::Clip& bound) {
    Object* self = bound.self.get();
    if (!self) return;  // its target has gone
    const DirectorRegistry& registry = registry_ ? *registry_ : DirectorRegistry::Get();
    if (registry.trace) {
        const auto* object = dynamic_cast<const GameObject*>(self);
        // A signal's target is either an object or a component, so whatever fails the first cast
        // is taken as a component and named by its object.
        if (!object) object = static_cast<const Component*>(self)->gameObject();
        registry.trace("signal " + clip.component->name + "." + clip.operationName + " on " + object->Path());
    }
    try {
        // An object argument comes from the binding, where it was resolved in the scene; other
        // arguments are stored in the clip.
        if (clip.operation->arg == ArgKind::Object) {
            Arg arg;
            arg.kind = ArgKind::Object;
            arg.object = bound.argObject;
            clip.operation->invoke(*self, arg);
        } else {
            clip.operation->invoke(*self, clip.arg);
        }
    } catch (const std::exception& e) {
        LogError("Exception in signal " + clip.component->name + "." + clip.operationName + ": " + e.what());
    }
}

// ---- registration ---------------------------------------------------------------------------

namespace {

// Read by hand so that, once the scene's objects exist, every path of the timeline is checked
// from this director's object: a scene whose timeline names a missing object does not load.
void ReadPlayableAsset(Object& object, const Json& j, ReadContext& ctx) {
    auto& director = dynamic_cast<PlayableDirector&>(object);
    std::shared_ptr<TimelineAsset> asset;
    // With a load check active, problems are gathered and reported together; otherwise the first
    // one ends the read.
    if (LoadCheck* check = ctx.check(); check && !j.is_null()) {
        // Every problem of the file, each reported at this setting; what could be read is bound.
        LoadCheck inTimeline;
        asset = TimelineAsset::LoadChecked(ctx.assets(), ReadAssetPath(j, ctx), inTimeline);
        for (const LoadError& e : inTimeline.problems) ctx.Report(e.Located(), e.suggestion());
    } else {
        try {
            Codec<std::shared_ptr<TimelineAsset>>::Read(asset, j, ctx);
        } catch (const LoadError& e) {
            // An error already located in the file being read passes through unchanged; wrapping
            // it would report its place twice.
            if (e.file() == ctx.file()) throw;
            ctx.Fail(e.Located(), e.suggestion());  // a problem inside the timeline file, reported at this setting
        }
    }
    director.SetPlayableAsset(asset);
    // The lambda holds its own shared pointer, so the timeline outlives this function until the
    // deferred check runs.
    if (asset)
        ctx.Defer([&director, asset](ReadContext& c) { TimelineBinding::Check(*asset, *director.gameObject(), c); });
}

Json WritePlayableAsset(const Object& object) {
    return Codec<std::shared_ptr<TimelineAsset>>::Write(dynamic_cast<const PlayableDirector&>(object).playableAsset());
}

// The initializer registers the component during static initialization; the variable itself is not
// read. The timeline field is filled in by hand because it needs the custom reader above.
[[maybe_unused]] const auto registration = [] {
    FieldInfo playableAsset;
    playableAsset.name = "playableAsset";
    playableAsset.read = &ReadPlayableAsset;
    playableAsset.write = &WritePlayableAsset;
    playableAsset.valueType = &ValueTypeOf<std::shared_ptr<TimelineAsset>>;
    playableAsset.description = "the timeline; its track targets are paths below this object (a leading / from the scene root)";
    return Register<PlayableDirector>("PlayableDirector")
    .About("Plays a timeline (a page's intro, a cover's animation) on the objects around it")
        .AddField(std::move(playableAsset))
        .Field("playOnAwake", &PlayableDirector::playOnAwake)
            .About("play as soon as its object becomes active; a page's intro leaves it false, its page plays it")
        .Field("wrapMode", &PlayableDirector::wrapMode)
            .About("what happens at the end: none stops, hold stays on the last state, loop starts over")
        .StateProperty("state", [](const PlayableDirector& d) { return d.state(); })
        .StateProperty("time", [](const PlayableDirector& d) { return d.time(); })
        .StateProperty("duration", [](const PlayableDirector& d) { return d.duration(); })
        .Op("Play", &PlayableDirector::Play)
        .Op("Pause", &PlayableDirector::Pause)
        .Op("Resume", &PlayableDirector::Resume)
        .Op("Stop", &PlayableDirector::Stop)
        .Op("Evaluate", &PlayableDirector::Evaluate)
        .Op("SetPlayableAsset", &PlayableDirector::SetPlayableAsset);
}();

}  // namespace

void Codec<std::optional<DirectorWrapMode>>::Read(std::optional<DirectorWrapMode>& out, const Json& j, ReadContext& ctx) {
    // Null leaves the value empty, so the timeline's own mode applies. Parsing into a local means
    // a failed read also leaves it empty.
    out.reset();
    if (j.is_null()) return;
    DirectorWrapMode mode{};
    Codec<DirectorWrapMode>::Read(mode, j, ctx);
    out = mode;
}

Json Codec<std::optional<DirectorWrapMode>>::Write(const std::optional<DirectorWrapMode>& mode) {
    // An empty value is written as null, which Read turns back into empty.
    return mode ? Codec<DirectorWrapMode>::Write(*mode) : Json(nullptr);
}

}  // namespace lp

#pragma once
// TimelineAsset: a `*.timeline.json` file — a duration, a wrap mode and tracks of clips that a
// PlayableDirector plays against the objects around it.
//   { "duration": 4, "wrapMode": "none",
//     "tracks": [
//       { "type": "activation", "target": "Title", "clips": [ { "start": 0, "end": 2 } ] },
//       { "type": "animation", "target": "Bird", "clips": [
//           { "property": "position", "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 2, "value": [1, 0, 0] } ] },
//           { "property": "field", "component": "Image", "field": "fillAmount", "keys": [ { "time": 0, "value": 0 } ] } ] },
//       { "type": "audio", "clips": [ { "time": 1, "item": "Pop" } ] },
//       { "type": "signal", "target": "/Page1/Hint", "clips": [
//           { "time": 4, "component": "TextMesh", "operation": "SetText", "arg": "Find the star!" } ] } ] }
// Targets are paths below the director's object; a leading "/" starts from the scene root and
// "" (or no target) is the director's own object. Audio tracks have no target.
// Everything is checked when the file loads; clips are kept sorted by time.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/arg.h"
#include "platform/engine/asset.h"
#include "platform/engine/codec.h"
#include "platform/engine/math/math.h"

namespace lp {

struct LoadCheck;
struct TypeInfo;
struct FieldInfo;
struct OperationInfo;

// What a director does when its playhead reaches the end.
enum class DirectorWrapMode : uint8_t {
    None,  // apply the final state and stop
    Hold,  // stay on the final state, still playing
    Loop,  // start over; clips fire again on every pass
};

enum class TrackType : uint8_t { Activation, Animation, Audio, Signal };

enum class AnimatedProperty : uint8_t { Position, Euler, Scale, Field };

struct ActivationClip {
    double start = 0;
    double end = 0;  // inclusive: the target is active on [start, end]
};

struct AnimationKey {
    double time = 0;
    Vector3 value;  // a field animation keeps its number in x
};

struct AnimationClip {
    AnimatedProperty property = AnimatedProperty::Position;
    const TypeInfo* component = nullptr;  // field animations
    const FieldInfo* field = nullptr;
    std::vector<AnimationKey> keys;  // sorted by time, at least one
    // The earliest clip of its track for this property: it also holds the value before its
    // first key. A later clip takes over from its own first key on.
    bool leadsChannel = true;
    uint32_t source = 0;  // index in the file, for messages

    double start() const { return keys.front().time; }
    Vector3 Sample(double time) const;
};

struct AudioClip {
    double time = 0;
    std::string item;
    uint32_t source = 0;  // index in the file, for messages
};

struct SignalClip {
    double time = 0;
    const TypeInfo* component = nullptr;  // may be GameObject: the target itself
    const OperationInfo* operation = nullptr;
    std::string operationName;
    Arg arg;             // object references are bound per director, from argRef
    RefSpec argRef;      // for an object argument: a path like a track target
    uint32_t source = 0;
};

struct TimelineTrack {
    TrackType type = TrackType::Activation;
    uint32_t source = 0;  // index in the file, for messages
    std::string target;
    // Only the list of the track's type is used.
    std::vector<ActivationClip> activations;
    std::vector<AnimationClip> animations;
    std::vector<AudioClip> audio;
    std::vector<SignalClip> signals;
};

// One audio or signal clip in the timeline-wide firing order.
struct TimelineCue {
    double time = 0;
    uint32_t track = 0;
    uint32_t clip = 0;
};

class TimelineAsset : public Asset {
public:
    static constexpr const char* kFileKind = "timeline (.timeline.json)";  // for `lumipage types`
    double duration = 0;
    DirectorWrapMode wrapMode = DirectorWrapMode::None;
    std::vector<TimelineTrack> tracks;
    // Every audio and signal clip of every track, by time; ties keep track and file order.
    std::vector<TimelineCue> cues;

    // Throws AssetError when the file cannot be read and LoadError (this file, the JSON path,
    // the problem) when its content is wrong.
    static std::shared_ptr<TimelineAsset> LoadAsset(AssetDatabase& db, const std::string& path);
    // Checking mode: every problem of the file goes to `check`, and what could be read is
    // returned (none when nothing could); never cached, never for playing.
    static std::shared_ptr<TimelineAsset> LoadChecked(AssetDatabase& db, const std::string& path, LoadCheck& check);
};

}  // namespace lp

template <>
struct lp::EnumNames<lp::DirectorWrapMode> {
    static constexpr std::array entries{std::pair{"none", lp::DirectorWrapMode::None},
                                        std::pair{"hold", lp::DirectorWrapMode::Hold},
                                        std::pair{"loop", lp::DirectorWrapMode::Loop}};
};

/*
 * Turns timeline JSON into a TimelineAsset, checking values on the way and sorting the result for
 * playback. Reading goes from the root to tracks to clips, and each step enters its key or index
 * in the ReadContext so that a failure names its place. The duration is read before the tracks
 * because clip times are checked against it. Each track and each clip runs inside an Attempt, and
 * one that fails is left out of the lists. Sorting comes last, since the cue list it builds refers
 * to tracks and clips by their final index.
 */
#include "platform/timeline/timeline_reader.h"

#include <algorithm>
#include <initializer_list>
#include <sstream>

#include "platform/engine/json_text.h"
#include "platform/engine/nearest_name.h"
#include "platform/engine/registry.h"

namespace lp {
namespace {

using Keys = std::initializer_list<std::string_view>;

std::string Join(Keys keys) {
    std::string out;
    for (std::string_view key : keys) out += (out.empty() ? "" : ", ") + std::string(key);
    return out;
}

// A stream prints 4 as "4 s", where std::to_string would add six decimals.
std::string Seconds(double value) {
    std::ostringstream out;
    out << value << " s";
    return out.str();
}

// `j` must be an object whose keys are among `allowed`; `what` names it in messages.
void ExpectObject(const Json& j, ReadContext& ctx, const char* what, Keys allowed) {
    if (!j.is_object()) ctx.Fail(std::string("expected ") + what + ", got " + DescribeJson(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
            // Entering the key makes the message point at the unknown key itself. A misspelt
            // optional key such as "targt" thus fails instead of being silently ignored.
            auto scope = ctx.Enter(it.key());
            ctx.Fail("unknown key \"" + it.key() + "\" (" + what + " has " + Join(allowed) + ")");
        }
}

template <class T>
void Required(T& out, const Json& j, const char* key, ReadContext& ctx) {
    // Entered before the test, so a missing key is reported at the place where it belongs. The
    // test in turn must come before j[key], which needs the key to exist.
    auto scope = ctx.Enter(key);
    if (!j.contains(key)) ctx.Fail("missing");
    Codec<T>::Read(out, j[key], ctx);
}

const TypeInfo& RequiredType(const Json& j, ReadContext& ctx) {
    std::string name;
    Required(name, j, "component", ctx);
    const TypeInfo* type = Registry::Get().Find(name);
    if (!type) {
        // The scope that Required opened has closed by now, so the key is entered again for this
        // failure.
        auto scope = ctx.Enter("component");
        ctx.Fail("unknown component type \"" + name + "\"", Registry::Get().NearestTypeName(name));
    }
    // Counts on Fail not returning; otherwise a null type would be dereferenced here. The checks
    // further down rely on the same rule.
    return *type;
}

// Animations write numbers with fractions, so whole-number, text and compound settings are out.
// The value's kind is read from a fresh instance; abstract types are checked once bound.
bool HoldsFloat(const TypeInfo& type, const FieldInfo& field) {
    if (!field.write) return false;
    if (!type.create) return true;
    const std::unique_ptr<Component> prototype(type.create());
    // The test is on the kind of JSON number, not its value: a field that writes an integer is
    // refused even if the animation would only pass through whole numbers.
    return field.write(*prototype).is_number_float();
}

class TimelineReader {
public:
    explicit TimelineReader(ReadContext& ctx) : ctx_(ctx) {}

    std::shared_ptr<TimelineAsset> Read(const Json& root) {
        auto asset = std::make_shared<TimelineAsset>();
        ExpectObject(root, ctx_, "a timeline", {"duration", "wrapMode", "tracks"});
        // This runs outside any Attempt, so a bad duration ends a checking read too; without it no
        // clip time could be checked.
        Required(asset->duration, root, "duration", ctx_);
        // Zero passes, and then the only time a clip can have is 0.
        if (asset->duration < 0) {
            auto scope = ctx_.Enter("duration");
            ctx_.Fail("a duration cannot be negative");
        }
        duration_ = asset->duration;
        if (root.contains("wrapMode")) {
            auto scope = ctx_.Enter("wrapMode");
            Codec<DirectorWrapMode>::Read(asset->wrapMode, root["wrapMode"], ctx_);
        }
        if (root.contains("tracks")) {
            auto scope = ctx_.Enter("tracks");
            const Json& tracks = root["tracks"];
            if (!tracks.is_array()) ctx_.Fail("expected a list of tracks, got " + DescribeJson(tracks));
            asset->tracks.reserve(tracks.size());
            for (size_t i = 0; i < tracks.size(); ++i) {
                auto item = ctx_.Enter(i);
                TimelineTrack track;
                // The position in the file. When a checking read drops track 0, file track 1 lands
                // at index 0 of the asset but still reports itself as 1.
                track.source = static_cast<uint32_t>(i);
                // The track is built apart and moved in only when it was read to the end. A bad
                // clip does not get this far in a checking read: Clip drops it alone and the track
                // stays.
                if (ctx_.Attempt([&] { Track(track, tracks[i]); })) asset->tracks.push_back(std::move(track));
            }
        }
        Order(*asset);
        return asset;
    }

private:
    // Reads a required time and holds it to the range from 0 to the duration, both ends included:
    // with a duration of 4, a time of 4 passes and 4.01 fails.
    double Time(const Json& j, const char* key) {
        double time = 0;
        Required(time, j, key, ctx_);
        auto scope = ctx_.Enter(key);
        if (time < 0) ctx_.Fail("a time cannot be negative");
        if (time > duration_) ctx_.Fail("after the end of the timeline (" + Seconds(duration_) + ")");
        return time;
    }

    void Track(TimelineTrack& track, const Json& j) {
        ExpectObject(j, ctx_, "a track", {"type", "target", "clips"});
        std::string type;
        // The type comes first because both the target rule and the choice of clip reader below
        // depend on it.
        Required(type, j, "type", ctx_);
        if (type == "activation") track.type = TrackType::Activation;
        else if (type == "animation") track.type = TrackType::Animation;
        else if (type == "audio") track.type = TrackType::Audio;
        else if (type == "signal") track.type = TrackType::Signal;
        else {
            auto scope = ctx_.Enter("type");
            ctx_.Fail("unknown track type \"" + type + "\" (activation, animation, audio, signal)");
        }
        if (j.contains("target")) {
            auto scope = ctx_.Enter("target");
            // For an audio track the mere presence of the key fails, whatever its value.
            if (track.type == TrackType::Audio) ctx_.Fail("an audio track has no target");
            Codec<std::string>::Read(track.target, j["target"], ctx_);
        }
        // A track without clips is valid and stays in the asset with empty lists.
        if (!j.contains("clips")) return;
        auto scope = ctx_.Enter("clips");
        const Json& clips = j["clips"];
        if (!clips.is_array()) ctx_.Fail("expected a list of clips, got " + DescribeJson(clips));
        for (size_t i = 0; i < clips.size(); ++i) {
            auto item = ctx_.Enter(i);
            const auto source = static_cast<uint32_t>(i);
            // A track fills only the list of its own type. TimelineBinding depends on this: it
            // numbers a track's signals and animations in one run, so a track with both would give
            // wrong clip indexes. Activation clips take no source index, as binding looks up
            // nothing for them.
            switch (track.type) {
                case TrackType::Activation: Clip(track.activations, [&](ActivationClip& c) { Activation(c, clips[i]); }); break;
                case TrackType::Animation: Clip(track.animations, [&](AnimationClip& c) { Animation(c, clips[i], source); }); break;
                case TrackType::Audio: Clip(track.audio, [&](AudioClip& c) { Audio(c, clips[i], source); }); break;
                case TrackType::Signal: Clip(track.signals, [&](SignalClip& c) { Signal(c, clips[i], source); }); break;
            }
        }
    }

    // A clip that cannot be read is left out (only a checking read goes on past it).
    template <class C, class Read>
    void Clip(std::vector<C>& clips, Read read) {
        // The clip is read in place at the end of the list. Nothing else is appended meanwhile, so
        // pop_back removes just the half-read one.
        if (!ctx_.Attempt([&] { read(clips.emplace_back()); })) clips.pop_back();
    }

    void Activation(ActivationClip& clip, const Json& j) {
        ExpectObject(j, ctx_, "an activation clip", {"start", "end"});
        clip.start = Time(j, "start");
        clip.end = Time(j, "end");
        // Equal times pass: such a clip covers that single moment, because its end is inclusive.
        if (clip.end < clip.start) {
            auto scope = ctx_.Enter("end");
            ctx_.Fail("the clip ends before it starts");
        }
    }

    void Animation(AnimationClip& clip, const Json& j, uint32_t source) {
        ExpectObject(j, ctx_, "an animation clip", {"property", "component", "field", "keys"});
        clip.source = source;
        std::string property;
        Required(property, j, "property", ctx_);
        if (property == "position") clip.property = AnimatedProperty::Position;
        else if (property == "euler") clip.property = AnimatedProperty::Euler;
        else if (property == "scale") clip.property = AnimatedProperty::Scale;
        else if (property == "field") clip.property = AnimatedProperty::Field;
        else {
            auto scope = ctx_.Enter("property");
            ctx_.Fail("unknown property \"" + property + "\" (position, euler, scale, field)");
        }
        if (clip.property == AnimatedProperty::Field) {
            // The clip keeps pointers to the registry's type and field, so those entries must
            // outlive the asset.
            clip.component = &RequiredType(j, ctx_);
            std::string name;
            Required(name, j, "field", ctx_);
            auto scope = ctx_.Enter("field");
            const TypeInfo& type = *clip.component;
            clip.field = type.FindField(name);
            if (!clip.field) ctx_.Fail(type.name + " has no setting \"" + name + "\"", NearestName(name, type.FieldNames(true)));
            // An animated field needs both read and write: read is tested here, write inside
            // HoldsFloat.
            if (!clip.field->authored || !clip.field->read)
                ctx_.Fail("\"" + name + "\" is " + type.name + " state, not an authored setting");
            if (!HoldsFloat(type, *clip.field)) ctx_.Fail(type.name + "." + name + " is not a number setting");
        } else {
            // ExpectObject lets these two keys through for every animation clip, so they are
            // refused here for position, euler and scale.
            for (const char* key : {"component", "field"})
                if (j.contains(key)) {
                    auto scope = ctx_.Enter(key);
                    ctx_.Fail("only a \"field\" animation names a component and a field");
                }
        }
        auto scope = ctx_.Enter("keys");
        if (!j.contains("keys")) ctx_.Fail("missing");
        const Json& keys = j["keys"];
        if (!keys.is_array()) ctx_.Fail("expected a list of keys, got " + DescribeJson(keys));
        if (keys.empty()) ctx_.Fail("an animation clip needs at least one key");
        // The keys have no Attempt of their own, so one bad key fails the whole clip. Their order
        // in the file is free, since Order sorts them later.
        clip.keys.resize(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            auto item = ctx_.Enter(i);
            ExpectObject(keys[i], ctx_, "a key", {"time", "value"});
            clip.keys[i].time = Time(keys[i], "time");
            // A field's value is a plain number stored in x; y and z keep their defaults, and
            // Sample interpolates the whole vector either way.
            if (clip.property == AnimatedProperty::Field) Required(clip.keys[i].value.x, keys[i], "value", ctx_);
            else Required(clip.keys[i].value, keys[i], "value", ctx_);
        }
    }

    void Audio(AudioClip& clip, const Json& j, uint32_t source) {
        ExpectObject(j, ctx_, "an audio clip", {"time", "item"});
        clip.source = source;
        clip.time = Time(j, "time");
        Required(clip.item, j, "item", ctx_);
        if (clip.item.empty()) {
            auto scope = ctx_.Enter("item");
            ctx_.Fail("an audio clip needs the name of an audio item");
        }
    }

    // Checked like an authored event call: the type, the operation and the argument's kind.
    void Signal(SignalClip& clip, const Json& j, uint32_t source) {
        ExpectObject(j, ctx_, "a signal clip", {"time", "component", "operation", "arg"});
        clip.source = source;
        clip.time = Time(j, "time");
        clip.component = &RequiredType(j, ctx_);
        const TypeInfo& type = *clip.component;
        Required(clip.operationName, j, "operation", ctx_);
        const bool hasArg = j.contains("arg");
        // From here on a missing arg and an explicit null are treated alike; hasArg only decides
        // where a mismatch is reported.
        const Json arg = hasArg ? j["arg"] : Json(nullptr);
        // Overloads share a name and differ in the kind of argument they take, so the JSON value's
        // kind picks one.
        clip.operation = type.ResolveOperation(clip.operationName, KindOfJson(arg));
        // No match has two causes with separate messages: the name is unknown, or it exists but no
        // overload takes this kind. The second lists the accepted kinds joined by "or".
        if (!clip.operation) {
            const auto overloads = type.FindOperations(clip.operationName);
            if (overloads.empty()) {
                auto scope = ctx_.Enter("operation");
                ctx_.Fail(type.name + " has no operation \"" + clip.operationName + "\"",
                          NearestName(clip.operationName, type.OperationNames()));
            }
            auto scope = ctx_.Enter(hasArg ? "arg" : "operation");
            std::string takes;
            for (const auto* o : overloads) takes += (takes.empty() ? "" : " or ") + std::string(ArgKindName(o->arg));
            ctx_.Fail(type.name + "." + clip.operationName + " takes " + takes + ", not " + ArgKindName(KindOfJson(arg)));
        }
        auto scope = ctx_.Enter("arg");
        if (clip.operation->arg == ArgKind::Object) {
            // Bound per director, like a track target.
            clip.arg = Arg{};
            // The Arg carries only its kind; the path goes into argRef, which TimelineBinding
            // looks up from the director's object.
            clip.arg.kind = ArgKind::Object;
            clip.argRef = ReadRefSpec(arg, ctx_);
        } else {
            // An argument that names another timeline leads to a nested load, the case for which
            // LoadingTimeline keeps its list of paths.
            ReadArg(clip.arg, arg, *clip.operation, ctx_);
        }
    }

    // Clips by time (ties keep file order), and the timeline-wide order of audio and signals.
    static void Order(TimelineAsset& asset) {
        auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
        for (uint32_t t = 0; t < asset.tracks.size(); ++t) {
            TimelineTrack& track = asset.tracks[t];
            std::stable_sort(track.activations.begin(), track.activations.end(),
                             [](const ActivationClip& a, const ActivationClip& b) { return a.start < b.start; });
            // Keys are sorted before the clips because start() is the time of the first key: keys
            // written as 2, 0 would otherwise make the clip start at 2. Sample's binary search
            // needs this order too.
            for (AnimationClip& clip : track.animations) std::stable_sort(clip.keys.begin(), clip.keys.end(), byTime);
            std::stable_sort(track.animations.begin(), track.animations.end(),
                             [](const AnimationClip& a, const AnimationClip& b) { return a.start() < b.start(); });
            for (size_t i = 0; i < track.animations.size(); ++i) {
                AnimationClip& clip = track.animations[i];
                // Looks only at clips sorted before this one. With position clips starting at 0
                // and 2 and a scale clip at 1, the first position clip and the scale clip lead,
                // the later position clip does not. When two clips of one channel start together,
                // the one earlier in the file leads.
                clip.leadsChannel = std::none_of(track.animations.begin(), track.animations.begin() + static_cast<std::ptrdiff_t>(i),
                                                 [&](const AnimationClip& earlier) {
                                                     return earlier.property == clip.property && earlier.field == clip.field &&
                                                            earlier.component == clip.component;
                                                 });
            }
            std::stable_sort(track.audio.begin(), track.audio.end(), byTime);
            std::stable_sort(track.signals.begin(), track.signals.end(), byTime);
            // Cues hold indexes into the sorted lists, so both lists must have their final order
            // by now and must not be reordered afterwards.
            for (uint32_t c = 0; c < track.audio.size(); ++c) asset.cues.push_back({track.audio[c].time, t, c});
            for (uint32_t c = 0; c < track.signals.size(); ++c) asset.cues.push_back({track.signals[c].time, t, c});
        }
        // Cues were appended track by track, and the stable sort keeps that order for equal times:
        // times 1 and 3 from track 0 and 1 from track 1 become 1 (track 0), 1 (track 1), 3.
        std::stable_sort(asset.cues.begin(), asset.cues.end(), byTime);
    }

    // Held by reference, so the context must outlive the reader; ReadTimeline keeps both for the
    // length of one call.
    ReadContext& ctx_;
    double duration_ = 0;
};

}  // namespace

std::shared_ptr<TimelineAsset> ReadTimeline(std::string_view text, const std::string& file, AssetDatabase* assets,
                                            LoadCheck* check) {
    ReadContext ctx(file, assets);
    // Must be set before reading starts, since it decides whether a failed Attempt is collected or
    // ends the read. Null means an ordinary load.
    ctx.SetCheck(check);
    // Parsing runs outside any Attempt, so an error thrown here ends a checking read as well, with
    // no asset returned.
    const Json root = ParseJsonText(text, file);
    return TimelineReader(ctx).Read(root);
}

}  // namespace lp

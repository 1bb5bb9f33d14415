/*
 * Looks up, for one timeline and one owner object, the track targets and the components and
 * argument objects its clips need, and keeps them in flat lists. Bind and Check share one walk:
 * without a context a missing piece becomes an empty ref, with one it is reported. Check fills a
 * throwaway binding, so only its reports matter. Lookup by track and clip index relies on the walk
 * adding entries in the asset's own order, so a binding fits only the asset it was made from, with
 * its clips unchanged.
 */
#include "platform/timeline/timeline_binding.h"

#include <string>

#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/timeline/track_target.h"

namespace lp {

void TimelineBinding::Bind(const TimelineAsset& asset, GameObject& owner) { Resolve(asset, owner, nullptr); }

void TimelineBinding::Check(const TimelineAsset& asset, GameObject& owner, const ReadContext& ctx) {
    TimelineBinding probe;
    probe.Resolve(asset, owner, &ctx);
}

// target() and clip() index these lists without a range test, so neither may be called between
// this and the next Bind.
void TimelineBinding::Clear() {
    targets_.clear();
    firstClip_.clear();
    clips_.clear();
}

namespace {
// The paths below `at`, as a track names them: "A", "A/B", …
void PathsBelow(const Transform& at, const std::string& prefix, std::vector<std::string>& out) {
    for (int i = 0; i < at.childCount(); ++i) {
        const Transform* child = at.GetChild(i);
        const std::string path = prefix + child->name();
        out.push_back(path);
        PathsBelow(*child, path + "/", out);
    }
}
}  // namespace

void TimelineBinding::Resolve(const TimelineAsset& asset, GameObject& owner, const ReadContext* ctx) {
    Clear();
    // Messages are only built on the way to a failure. A checking load hears of every one.
    struct Problem {
        std::string text, suggestion;
    };
    // Dereferences ctx, so callers test it first. The place uses indexes from the file, such as
    // /tracks/2/clips/0/arg, because sorting may have moved the clip within the asset.
    auto fail = [&](const TimelineTrack& track, const std::string& rest, const Problem& problem) {
        ctx->Report("broken reference in timeline \"" + asset.path + "\" at /tracks/" + std::to_string(track.source) + rest +
                        ": " + problem.text,
                    problem.suggestion);
    };
    auto noObject = [&](const std::string& path) -> Problem {
        if (path.starts_with('/')) {
            const ReadContext::Miss miss = ctx->NoObjectAt(path);
            return {miss.problem, miss.suggestion};
        }
        // Collects the owner's whole subtree as candidates for a suggestion, a cost paid only once
        // a lookup has failed.
        std::vector<std::string> below;
        PathsBelow(*owner.transform(), "", below);
        const ReadContext::Miss miss = ctx->NoObjectAt(path, below);
        return {miss.problem + " below \"" + owner.Path() + "\"", miss.suggestion};
    };
    auto find = [&](const std::string& path) {
        return ctx ? FindTrackTarget(owner, path, *ctx) : FindTrackTarget(owner, path);
    };
    auto clipAt = [](uint32_t source, const char* key) { return "/clips/" + std::to_string(source) + "/" + key; };

    for (size_t t = 0; t < asset.tracks.size(); ++t) {
        const TimelineTrack& track = asset.tracks[t];
        // Where this track's clips begin in clips_. With two signals in track 0 and none in track
        // 1, tracks 0, 1 and 2 start at 0, 2 and 2.
        firstClip_.push_back(static_cast<uint32_t>(clips_.size()));
        GameObject* target = nullptr;
        if (track.type != TrackType::Audio) {
            target = find(track.target);
            if (!target && ctx) fail(track, "/target", noObject(track.target));
        }
        targets_.emplace_back(target);

        for (const SignalClip& signal : track.signals) {
            // Added before any lookup: a clip that stays unbound still takes its slot, so the
            // indexes of later clips hold.
            Clip& bound = clips_.emplace_back();
            // A missing target was already reported for the track, so its signals do not report it
            // again.
            if (target) {
                Object* self = signal.component->cppType == typeid(GameObject)
                                   ? static_cast<Object*>(target)
                                   : target->GetComponent(*signal.component);
                if (!self && ctx)
                    fail(track, clipAt(signal.source, "component"),
                         {"\"" + target->Path() + "\" has no " + signal.component->name + " component", {}});
                bound.self = self;
            }
            // The argument's path starts from the owner, not from the track's target, so it is
            // looked up even when the target is missing.
            if (signal.operation->arg != ArgKind::Object) continue;
            GameObject* argTarget = find(signal.argRef.path);
            Object* arg = argTarget;
            if (argTarget && !signal.argRef.component.empty())
                arg = argTarget->GetComponent(*Registry::Get().Find(signal.argRef.component));
            if (!arg && ctx)
                fail(track, clipAt(signal.source, "arg"),
                     argTarget ? Problem{"\"" + argTarget->Path() + "\" has no " + signal.argRef.component + " component", {}}
                               : noObject(signal.argRef.path));
            bound.argObject = arg;
        }

        for (const AnimationClip& animation : track.animations) {
            Clip& bound = clips_.emplace_back();
            // Position, euler and scale clips need only the track's target; their slot stays
            // empty.
            if (animation.property != AnimatedProperty::Field || !target) continue;
            Component* component = target->GetComponent(*animation.component);
            if (!component) {
                if (ctx)
                    fail(track, clipAt(animation.source, "component"),
                         {"\"" + target->Path() + "\" has no " + animation.component->name + " component", {}});
                continue;
            }
            // Abstract types could not be checked when the file loaded.
            if (!animation.field->write(*component).is_number_float()) {
                if (ctx)
                    fail(track, clipAt(animation.source, "field"),
                         {animation.component->name + "." + animation.field->name + " is not a number setting", {}});
                continue;
            }
            // Set only after both tests, so a bound field clip has a component whose field wrote
            // out as a fractional number when it was bound.
            bound.self = component;
        }
    }
}

}  // namespace lp

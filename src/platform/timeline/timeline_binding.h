#pragma once
// TimelineBinding: one timeline's tracks resolved against one director's object — the track
// targets, the components that signals call and field animations write, and the objects that
// signal arguments name. Everything is held by Ref: a target that goes later is skipped.
#include <cstdint>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/timeline/timeline_asset.h"

namespace lp {

class GameObject;
class ReadContext;

class TimelineBinding {
public:
    struct Clip {
        Ref<Object> self;       // what a signal calls, or the component a field animation writes
        Ref<Object> argObject;  // a signal's object argument
    };

    // Binds whatever can be found now; the rest stays unbound.
    void Bind(const TimelineAsset& asset, GameObject& owner);
    // For a director in a scene being built: fails through `ctx` at the first missing piece (a
    // checking load hears of every one).
    static void Check(const TimelineAsset& asset, GameObject& owner, const ReadContext& ctx);
    void Clear();

    GameObject* target(size_t track) const { return targets_[track].get(); }
    const Clip& clip(size_t track, size_t index) const { return clips_[firstClip_[track] + index]; }

private:
    void Resolve(const TimelineAsset& asset, GameObject& owner, const ReadContext* ctx);

    std::vector<Ref<GameObject>> targets_;  // per track
    std::vector<uint32_t> firstClip_;       // per track, into clips_
    std::vector<Clip> clips_;
};

}  // namespace lp

#pragma once
// Tweens: the runtime's tween engine. Code starts tweens that ease a value, a colour, an alpha or
// a transform towards an end point over a duration; they advance in the frame's tween phase
// (after routines, before timelines).
//
// Frame rules: each live tween adds the frame's deltaTime to its time (the delay first) and
// completes in the frame its time reaches the duration, writing the exact end value before its
// completion callback runs. One started before the tween phase (in Update, say) takes its first
// step that same frame; one started during it (from a callback) takes it next frame. A tween whose
// object (or target component) is destroyed ends quietly at its next step, without completing.
// Callbacks may start, cancel and pause tweens, their own included: ended tweens are only marked
// during the walk and dropped after it.
//
// Steady state allocates nothing: tweens live in reused pools and callbacks in inline storage.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/math/math.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_pool.h"
#include "platform/tween/tween_state.h"

namespace lp {

class Image;
class Runtime;
class SpriteRenderer;

class Tweens {
public:
    Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // The tween engine of the current runtime, made on first use.
    static Tweens& Get();

    // Starts. `owner` is the object the tween belongs to: it ends with it and Cancel(owner)
    // reaches it. A value tween may have none. Without a start value a tween starts from the
    // target's value when its delay ends. Negative durations count as zero, which completes on
    // the first step.
    Tween& Value(GameObject* owner, float from, float to, float duration);
    Tween& Value(GameObject* owner, const Color& from, const Color& to, float duration);
    Tween& Alpha(Image* image, float to, float duration);
    Tween& Alpha(Image* image, float from, float to, float duration);
    Tween& Alpha(SpriteRenderer* sprite, float to, float duration);
    Tween& Alpha(SpriteRenderer* sprite, float from, float to, float duration);
    Tween& Scale(GameObject* owner, const Vector3& to, float duration);
    Tween& Scale(GameObject* owner, const Vector3& from, const Vector3& to, float duration);
    Tween& ScaleX(GameObject* owner, float to, float duration);
    Tween& ScaleX(GameObject* owner, float from, float to, float duration);
    Tween& ScaleY(GameObject* owner, float to, float duration);
    Tween& ScaleY(GameObject* owner, float from, float to, float duration);
    Tween& ScaleZ(GameObject* owner, float to, float duration);
    Tween& ScaleZ(GameObject* owner, float from, float to, float duration);
    Tween& Move(GameObject* owner, const Vector3& to, float duration);  // world position
    Tween& Move(GameObject* owner, const Vector3& from, const Vector3& to, float duration);
    Tween& MoveLocal(GameObject* owner, const Vector3& to, float duration);
    Tween& MoveLocal(GameObject* owner, const Vector3& from, const Vector3& to, float duration);
    // Eases each local Euler angle on its own, from the current ones unless given.
    Tween& RotateLocal(GameObject* owner, const Vector3& euler, float duration);
    Tween& RotateLocal(GameObject* owner, const Vector3& fromEuler, const Vector3& toEuler, float duration);
    // Turns by `degrees` about the world `axis` through the object's own position, step by step,
    // so the turns add up to exactly `degrees`.
    Tween& RotateAround(GameObject* owner, const Vector3& axis, float degrees, float duration);

    // Ends tweens without completing them. Cancelling an ended or unknown id does nothing.
    bool Cancel(int id);
    int Cancel(const GameObject* owner);  // returns how many it ended
    void CancelAll();

    bool IsTweening(int id) const;
    bool IsTweening(const GameObject* owner) const;

    // Holds the tweens running now where they are; tweens started later run.
    void PauseAll();
    void ResumeAll();

    // Moves a running tween's end point; false for an ended tween or a value of the wrong type.
    // A rotate-around tween takes its total degrees.
    bool SetTo(int id, float to);
    bool SetTo(int id, const Vector3& to);
    bool SetTo(int id, const Color& to);

    // Tweens started and not yet ended (one whose object was destroyed ends at its next step).
    size_t count() const { return live_; }

    // Called, when set, as tweens start, complete, are cancelled or end with their object:
    // "tween 4 started (scale of Page1, 0.5 s, easeOutBack)", "tween 4 completed".
    std::function<void(const std::string&)> trace;

private:
    friend class Tween;

    Tween& Start(TweenKind kind, GameObject* owner, Component* target, const Vector4* from, const Vector4& to,
                 float duration);
    Tween& StartAxis(uint8_t axis, GameObject* owner, const float* from, float to, float duration);
    Tween::Where Locate(int id);
    void Advance(float dt);
    void Write(TweenPool& pool, size_t index, float eased);
    void Step(TweenPool& pool, size_t index, float dt);
    bool Prepare(TweenPool& pool, size_t index, float dt);
    void EndRun(TweenPool& pool, size_t index);
    void Begin(TweenPool& pool, size_t index);
    void Apply(TweenPool& pool, size_t index, const Vector4& value);
    void End(TweenPool& pool, size_t index, const char* how);
    void Fail(TweenPool& pool, size_t index, const char* what);
    void Announce(TweenPool& pool, size_t index);
    template <class Visit> void ForEachLive(Visit&& visit);
    bool SetEnd(int id, TweenShape shape, const Vector4& to);

    Runtime* runtime_ = nullptr;
    // In start order. Tweens started during the walk wait in pending_, which also keeps the
    // walked pool from moving under a running callback.
    TweenPool entries_;
    TweenPool pending_;
    Tween handle_;
    int nextId_ = 1;
    size_t live_ = 0;
    bool walking_ = false;
    bool dirty_ = false;  // some tween ended since the last compaction
};

}  // namespace lp

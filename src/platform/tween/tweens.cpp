/*
 * Runs the tweens: the start functions append to a pool, and Advance, hooked to the Tweens phase,
 * moves the live ones on by the frame's delta time. A start made during that walk goes to pending_
 * and an end only sets a mark, so indices and references into entries_ hold until the walk is
 * over; removal and merging follow it. Advance handles the plain mid-run step itself and leaves
 * the rest to Step, which works through Prepare, Apply and EndRun. Whatever ends a tween, the
 * bookkeeping is done in End.
 */
#include "platform/tween/tweens.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/engine/render/sprite_renderer.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/image.h"

namespace lp {

namespace {

// Frame times are float sums, so "reached the duration" allows for their rounding.
constexpr double kTimeSlack = 1e-6;

// Undoes the subtraction made in Start: a 0.5 s tween has an endTime of 0.499999.
double DurationOf(const TweenState& tween) { return tween.endTime + kTimeSlack; }

Vector4 FromScalar(float v) { return {v, 0.f, 0.f, 0.f}; }
Vector4 FromVector(const Vector3& v) { return {v.x, v.y, v.z, 0.f}; }
Vector4 FromColor(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Vector3 ToVector(const Vector4& v) { return {v.x, v.y, v.z}; }

// The object it belongs to, and the component it writes, still exist.
inline bool Alive(const TweenPool& pool, size_t index) {
    // A value tween without an owner counts as alive, since it needs no object; a tween that
    // writes to an object but has no owner set counts as gone.
    const TweenState& tween = pool.state(index);
    if (tween.owner.set()) {
        if (!tween.owner.alive()) return false;
    } else if (WritesObject(tween.kind)) {
        return false;
    }
    return !HasTargetComponent(tween.kind) || pool.extra(index).target.alive();
}

Transform* TransformOf(GameObject* owner) { return owner ? owner->transform() : nullptr; }

const char* KindLabel(const TweenState& tween) {
    switch (tween.kind) {
    case TweenKind::Value: return "value";
    case TweenKind::ColorValue: return "color";
    case TweenKind::ImageAlpha:
    case TweenKind::SpriteAlpha: return "alpha";
    case TweenKind::Scale: return "scale";
    case TweenKind::ScaleAxis: return tween.axis == 0 ? "scale x" : tween.axis == 1 ? "scale y" : "scale z";
    case TweenKind::Move: return "position";
    case TweenKind::MoveLocal: return "local position";
    case TweenKind::RotateLocal: return "local rotation";
    case TweenKind::RotateAround: return "turn about the pivot";
    }
    return "?";
}

}  // namespace

// The hook captures this, so the object must stay at the same address for as long as the hook is
// registered.
Tweens::Tweens() : runtime_(&Runtime::Current()) {
    runtime_->AddPhaseHook(Phase::Tweens, HookOrder::Tweens, [this] { Advance(runtime_->time().deltaTime); });
}

Tweens& Tweens::Get() { return Global<Tweens>(); }

// ---- starts ---------------------------------------------------------------------------------

Tween& Tweens::Start(TweenKind kind, GameObject* owner, Component* target, const Vector4* from, const Vector4& to,
                     float duration) {
    // entries_ must not grow while Advance walks it: growth could move the tweens that the walk
    // holds references to.
    TweenPool& pool = walking_ ? pending_ : entries_;
    const size_t index = pool.Add();
    TweenState& tween = pool.state(index);
    // Ids rise with each start, which the binary search in TweenPool::Find relies on.
    tween.id = nextId_++;
    tween.kind = kind;
    if (!(duration > 0.f)) duration = 0.f;  // also catches NaN
    // For a duration of 0 this is slightly negative, so the first step after any delay already
    // ends the run.
    tween.endTime = static_cast<double>(duration) - kTimeSlack;
    tween.inverseDuration = duration > 0.f ? 1.f / duration : 0.f;
    tween.hasFrom = from != nullptr;
    if (from) tween.from = *from;
    tween.to = to;
    tween.owner = Ref<GameObject>(owner);
    pool.extra(index).target = Ref<Component>(target);
    ++live_;

    handle_ = Tween{};
    handle_.id = tween.id;
    handle_.tweens_ = this;
    handle_.index_ = index;
    // Tells the handle which of the two pools its index refers to.
    handle_.pending_ = walking_;
    return handle_;
}

Tween& Tweens::Value(GameObject* owner, float from, float to, float duration) {
    const Vector4 start = FromScalar(from);
    return Start(TweenKind::Value, owner, nullptr, &start, FromScalar(to), duration);
}

Tween& Tweens::Value(GameObject* owner, const Color& from, const Color& to, float duration) {
    const Vector4 start = FromColor(from);
    return Start(TweenKind::ColorValue, owner, nullptr, &start, FromColor(to), duration);
}

Tween& Tweens::Alpha(Image* image, float to, float duration) {
    // A null image is not dereferenced here: the tween starts with a null owner and a null target.
    return Start(TweenKind::ImageAlpha, image ? image->gameObject() : nullptr, image, nullptr, FromScalar(to), duration);
}

Tween& Tweens::Alpha(Image* image, float from, float to, float duration) {
    const Vector4 start = FromScalar(from);
    return Start(TweenKind::ImageAlpha, image ? image->gameObject() : nullptr, image, &start, FromScalar(to), duration);
}

Tween& Tweens::Alpha(SpriteRenderer* sprite, float to, float duration) {
    return Start(TweenKind::SpriteAlpha, sprite ? sprite->gameObject() : nullptr, sprite, nullptr, FromScalar(to),
                 duration);
}

Tween& Tweens::Alpha(SpriteRenderer* sprite, float from, float to, float duration) {
    const Vector4 start = FromScalar(from);
    return Start(TweenKind::SpriteAlpha, sprite ? sprite->gameObject() : nullptr, sprite, &start, FromScalar(to),
                 duration);
}

Tween& Tweens::Scale(GameObject* owner, const Vector3& to, float duration) {
    return Start(TweenKind::Scale, owner, nullptr, nullptr, FromVector(to), duration);
}

Tween& Tweens::Scale(GameObject* owner, const Vector3& from, const Vector3& to, float duration) {
    const Vector4 start = FromVector(from);
    return Start(TweenKind::Scale, owner, nullptr, &start, FromVector(to), duration);
}

Tween& Tweens::StartAxis(uint8_t axis, GameObject* owner, const float* from, float to, float duration) {
    // The 0 for a missing start is only a filler: start is then not passed on, and Begin reads the
    // scale of the axis.
    const Vector4 start = FromScalar(from ? *from : 0.f);
    Tween& handle = Start(TweenKind::ScaleAxis, owner, nullptr, from ? &start : nullptr, FromScalar(to), duration);
    // Start takes no axis, so it is filled in afterwards. The tween was added a moment ago, which
    // is why the result is used without a test.
    const Tween::Where where = handle.Locate();
    where.pool->state(where.index).axis = axis;
    return handle;
}

Tween& Tweens::ScaleX(GameObject* owner, float to, float duration) { return StartAxis(0, owner, nullptr, to, duration); }
Tween& Tweens::ScaleX(GameObject* owner, float from, float to, float duration) {
    return StartAxis(0, owner, &from, to, duration);
}
Tween& Tweens::ScaleY(GameObject* owner, float to, float duration) { return StartAxis(1, owner, nullptr, to, duration); }
Tween& Tweens::ScaleY(GameObject* owner, float from, float to, float duration) {
    return StartAxis(1, owner, &from, to, duration);
}
Tween& Tweens::ScaleZ(GameObject* owner, float to, float duration) { return StartAxis(2, owner, nullptr, to, duration); }
Tween& Tweens::ScaleZ(GameObject* owner, float from, float to, float duration) {
    return StartAxis(2, owner, &from, to, duration);
}

Tween& Tweens::Move(GameObject* owner, const Vector3& to, float duration) {
    return Start(TweenKind::Move, owner, nullptr, nullptr, FromVector(to), duration);
}

Tween& Tweens::Move(GameObject* owner, const Vector3& from, const Vector3& to, float duration) {
    const Vector4 start = FromVector(from);
    return Start(TweenKind::Move, owner, nullptr, &start, FromVector(to), duration);
}

Tween& Tweens::MoveLocal(GameObject* owner, const Vector3& to, float duration) {
    return Start(TweenKind::MoveLocal, owner, nullptr, nullptr, FromVector(to), duration);
}

Tween& Tweens::MoveLocal(GameObject* owner, const Vector3& from, const Vector3& to, float duration) {
    const Vector4 start = FromVector(from);
    return Start(TweenKind::MoveLocal, owner, nullptr, &start, FromVector(to), duration);
}

Tween& Tweens::RotateLocal(GameObject* owner, const Vector3& euler, float duration) {
    return Start(TweenKind::RotateLocal, owner, nullptr, nullptr, FromVector(euler), duration);
}

Tween& Tweens::RotateLocal(GameObject* owner, const Vector3& fromEuler, const Vector3& toEuler, float duration) {
    const Vector4 start = FromVector(fromEuler);
    return Start(TweenKind::RotateLocal, owner, nullptr, &start, FromVector(toEuler), duration);
}

Tween& Tweens::RotateAround(GameObject* owner, const Vector3& axis, float degrees, float duration) {
    // The value is the angle turned so far, from 0 to degrees.
    const Vector4 start = FromScalar(0.f);
    Tween& handle = Start(TweenKind::RotateAround, owner, nullptr, &start, FromScalar(degrees), duration);
    const Tween::Where where = handle.Locate();
    where.pool->extra(where.index).rotationAxis = axis;
    return handle;
}

// ---- operations -----------------------------------------------------------------------------

template <class Visit>
void Tweens::ForEachLive(Visit&& visit) {
    // Includes pending_, so an operation called from a callback also reaches tweens started during
    // the same walk. Ended tweens stay in the pools until the next cleanup, hence the test of
    // done.
    for (TweenPool* pool : {&entries_, &pending_})
        for (size_t i = 0; i < pool->size(); ++i)
            if (!pool->state(i).done) visit(*pool, i);
}

// May return a tween that is marked done but not yet removed; Cancel and SetEnd test for that
// themselves.
Tween::Where Tweens::Locate(int id) {
    if (id <= 0) return {};
    for (TweenPool* pool : {&entries_, &pending_})
        if (const size_t index = pool->Find(id); index != TweenPool::kNone) return {pool, index};
    return {};
}

// False for an unknown id and for a tween that has already ended, so End cannot count the same
// tween twice.
bool Tweens::Cancel(int id) {
    const Tween::Where where = Locate(id);
    if (!where || where.pool->state(where.index).done) return false;
    End(*where.pool, where.index, "cancelled");
    return true;
}

int Tweens::Cancel(const GameObject* owner) {
    if (!owner) return 0;
    const Ref<GameObject> key(const_cast<GameObject*>(owner));
    int ended = 0;
    ForEachLive([&](TweenPool& pool, size_t i) {
        if (pool.state(i).owner == key) {
            End(pool, i, "cancelled");
            ++ended;
        }
    });
    return ended;
}

void Tweens::CancelAll() {
    ForEachLive([&](TweenPool& pool, size_t i) { End(pool, i, "cancelled"); });
}

// A tween whose object is gone reports false at once, even before a walk has marked it as ended.
bool Tweens::IsTweening(int id) const {
    if (id <= 0) return false;
    for (const TweenPool* pool : {&entries_, &pending_})
        if (const size_t index = pool->Find(id); index != TweenPool::kNone)
            return !pool->state(index).done && Alive(*pool, index);
    return false;
}

bool Tweens::IsTweening(const GameObject* owner) const {
    if (!owner) return false;
    const Ref<GameObject> key(const_cast<GameObject*>(owner));
    for (const TweenPool* pool : {&entries_, &pending_})
        for (size_t i = 0; i < pool->size(); ++i)
            if (!pool->state(i).done && pool->state(i).owner == key && Alive(*pool, i)) return true;
    return false;
}

// Clearing ready takes the tween off the short path in Advance, and Prepare then stops it before
// its clock moves, so delays are held as well. Tweens started after this call are not paused.
void Tweens::PauseAll() {
    ForEachLive([](TweenPool& pool, size_t i) {
        pool.state(i).paused = true;
        pool.state(i).ready = false;
    });
}

void Tweens::ResumeAll() {
    // ready stays false here: Prepare sets it at the next step, after seeing to the delay and the
    // start value.
    ForEachLive([](TweenPool& pool, size_t i) { pool.state(i).paused = false; });
}

// The elapsed time is kept, so the value can jump at the next step: halfway through a linear run
// from 0 to 10, changing the end to 20 moves it from 5 to about 10.
bool Tweens::SetEnd(int id, TweenShape shape, const Vector4& to) {
    const Tween::Where where = Locate(id);
    if (!where) return false;
    TweenState& tween = where.pool->state(where.index);
    if (tween.done || ShapeOf(tween.kind) != shape) return false;
    tween.to = to;
    return true;
}

bool Tweens::SetTo(int id, float to) { return SetEnd(id, TweenShape::Scalar, FromScalar(to)); }
bool Tweens::SetTo(int id, const Vector3& to) { return SetEnd(id, TweenShape::Vector3, FromVector(to)); }
bool Tweens::SetTo(int id, const Color& to) { return SetEnd(id, TweenShape::Color, FromColor(to)); }

// ---- the tween phase ------------------------------------------------------------------------

void Tweens::Advance(float dt) {
    // Only the tweens present now: starts during the walk go to pending_, ends are only marked.
    walking_ = true;
    const double step = dt;
    const size_t count = entries_.size();
    size_t i = 0;
    // An exception leaves the inner loop, but i lives outside it: the failing tween is ended,
    // stepped over, and the walk goes on with the next one.
    while (i < count) {
        try {
            for (; i < count; ++i) {
                TweenState& tween = entries_.state(i);
                // The common case in line: running, mid-run, its object alive.
                if (tween.ready && Alive(entries_, i)) {
                    // Stored only if the run goes on. Otherwise Step adds dt itself, and storing
                    // it here too would count the frame twice.
                    const double elapsed = tween.elapsed + step;
                    if (elapsed < tween.endTime) {
                        tween.elapsed = elapsed;
                        // At 0.25 s of a 0.5 s run inverseDuration is 2 and t is 0.5. A reversed
                        // run passes 1 - t to the same curve, so the way back retraces the way
                        // out.
                        const float t = static_cast<float>(elapsed) * tween.inverseDuration;
                        Write(entries_, i, Evaluate(tween.ease, tween.reversed ? 1.f - t : t));
                        continue;
                    }
                }
                if (!tween.done) Step(entries_, i, dt);
            }
        } catch (const std::exception& e) {
            Fail(entries_, i, e.what());
            ++i;
        } catch (...) {
            Fail(entries_, i, "unknown exception");
            ++i;
        }
    }
    walking_ = false;
    // dirty_ also covers tweens ended between walks, for example by a Cancel.
    if (dirty_ || !pending_.empty()) {
        dirty_ = false;
        entries_.RemoveEnded();
        // The pending tweens were started after those in entries_, so appending them keeps the ids
        // ascending. They take their first step in the next walk.
        entries_.TakeLiveFrom(pending_);
    }
}

// A mid-run step: the eased value goes to the target and the callback.
inline void Tweens::Write(TweenPool& pool, size_t index, float eased) {
    TweenState& tween = pool.state(index);
    if (tween.kind == TweenKind::Value) {  // the plain float: nothing to write, one channel
        if (tween.onUpdate) tween.onUpdate(Vector4{Mathf::LerpUnclamped(tween.from.x, tween.to.x, eased), 0.f, 0.f, 0.f});
        return;
    }
    // Unclamped, because back and elastic curves need to go past from and to; a clamp would cut
    // off their overshoot.
    const Vector4 value = Vector4::LerpUnclamped(tween.from, tween.to, eased);
    // The target is written first, so the callback already sees it at the new value.
    Apply(pool, index, value);
    if (tween.onUpdate) tween.onUpdate(value);
}

// Every other step: the first one, ends of runs, pauses, delays and vanished objects.
void Tweens::Step(TweenPool& pool, size_t index, float dt) {
    TweenState& tween = pool.state(index);
    // Tested before anything is written, as Begin and Apply use the owner and the target without
    // checking them.
    if (!Alive(pool, index)) {
        End(pool, index, "ended (its object is gone)");
        return;
    }
    // A tween that is still ready was sent here because this step ends its run; for the others
    // Prepare adds the time.
    if (tween.ready) tween.elapsed += dt;
    else if (!Prepare(pool, index, dt)) return;

    if (tween.elapsed < tween.endTime) {
        const float t = static_cast<float>(tween.elapsed) * tween.inverseDuration;
        Write(pool, index, Evaluate(tween.ease, tween.reversed ? 1.f - t : t));
        return;
    }
    const Vector4 value = tween.reversed ? tween.from : tween.to;  // exact, not eased
    Apply(pool, index, value);
    if (tween.onUpdate) {
        tween.onUpdate(value);
        if (tween.done) return;  // cancelled from its own callback
    }
    EndRun(pool, index);
}

// The uncommon states, kept off the per-step path: not yet traced, paused, or in its delay.
bool Tweens::Prepare(TweenPool& pool, size_t index, float dt) {
    TweenState& tween = pool.state(index);
    if (!tween.announced) Announce(pool, index);
    if (tween.paused) return false;
    tween.elapsed += dt;
    if (!tween.begun) {
        // Time left over from the delay counts towards the run: a 0.1 s delay and two steps of
        // 0.06 s leave elapsed at about 0.02.
        if (tween.elapsed < -kTimeSlack) return false;  // still in its delay
        // Rounding may leave a finished delay just short of 0; without this, progress would start
        // out negative.
        if (tween.elapsed < 0.0) tween.elapsed = 0.0;
        Begin(pool, index);
    }
    tween.ready = true;
    return true;
}

// Called at most once per step, so a step longer than several runs still ends only one of them.
void Tweens::EndRun(TweenPool& pool, size_t index) {
    TweenState& tween = pool.state(index);
    if (!Alive(pool, index)) {  // destroyed by its own callback: it does not complete
        End(pool, index, "ended (its object is gone)");
        return;
    }
    // An endless tween has -1 here, which fails the first test and is not counted down.
    if (tween.legsLeft > 0 && --tween.legsLeft == 0) {
        // Ended before the callback runs, so inside onComplete the tween is no longer live, and an
        // exception thrown there is logged by Fail without a second End.
        End(pool, index, "completed");
        TweenExtra& extra = pool.extra(index);
        if (extra.onComplete) extra.onComplete();
        return;
    }
    // Ping-pong: turn round, carrying the overshoot into the next run.
    tween.reversed = !tween.reversed;
    // With a 0.5 s run and elapsed at 0.52 the next run begins at 0.02. The max is needed because
    // the slack lets a run end slightly early, which would leave a negative time.
    tween.elapsed = std::max(0.0, tween.elapsed - DurationOf(tween));
}

// Runs once, when the delay is over, so a start value that was not given is whatever the target
// holds at that moment. The casts rely on the start functions pairing each alpha kind with its own
// component type.
void Tweens::Begin(TweenPool& pool, size_t index) {
    TweenState& tween = pool.state(index);
    tween.begun = true;
    if (tween.hasFrom) return;
    Transform* transform = TransformOf(tween.owner.raw());
    Component* target = pool.extra(index).target.raw();
    switch (tween.kind) {
    case TweenKind::ImageAlpha: tween.from = FromScalar(static_cast<Image*>(target)->color.a); break;
    case TweenKind::SpriteAlpha: tween.from = FromScalar(static_cast<SpriteRenderer*>(target)->color.a); break;
    case TweenKind::Scale: tween.from = FromVector(transform->localScale); break;
    case TweenKind::ScaleAxis: {
        const Vector3& scale = transform->localScale;
        tween.from = FromScalar(tween.axis == 0 ? scale.x : tween.axis == 1 ? scale.y : scale.z);
        break;
    }
    case TweenKind::Move: tween.from = FromVector(transform->position()); break;
    case TweenKind::MoveLocal: tween.from = FromVector(transform->localPosition); break;
    // The three angles are interpolated separately, not along the shortest turn: a linear run from
    // 350 to 10 passes through 180.
    case TweenKind::RotateLocal: tween.from = FromVector(transform->localEulerAngles()); break;
    case TweenKind::Value:
    case TweenKind::ColorValue:
    case TweenKind::RotateAround: break;  // always given a start
    }
}

void Tweens::Apply(TweenPool& pool, size_t index, const Vector4& value) {
    TweenState& tween = pool.state(index);
    // Has to come before the owner is dereferenced, since a value tween may have none.
    if (!WritesObject(tween.kind)) return;  // a value tween's callback is the point
    Transform* transform = tween.owner.raw()->transform();
    switch (tween.kind) {
    case TweenKind::ImageAlpha: static_cast<Image*>(pool.extra(index).target.raw())->color.a = value.x; break;
    case TweenKind::SpriteAlpha:
        static_cast<SpriteRenderer*>(pool.extra(index).target.raw())->color.a = value.x;
        break;
    case TweenKind::Scale: transform->localScale = ToVector(value); break;
    case TweenKind::ScaleAxis: {
        // Writes one component and leaves the others, so tweens on different axes of the same
        // object can run side by side.
        Vector3& scale = transform->localScale;
        (tween.axis == 0 ? scale.x : tween.axis == 1 ? scale.y : scale.z) = value.x;
        break;
    }
    case TweenKind::Move: transform->SetPosition(ToVector(value)); break;
    case TweenKind::MoveLocal: transform->localPosition = ToVector(value); break;
    case TweenKind::RotateLocal: transform->localRotation = Quaternion::Euler(value.x, value.y, value.z); break;
    case TweenKind::RotateAround: {
        TweenExtra& extra = pool.extra(index);
        // Turns by the change since the last step: with 20 degrees applied and a value of 30, by
        // 10. On the way back the difference is negative. Rotation applied by other code in
        // between is therefore kept.
        transform->RotateAround(transform->position(), extra.rotationAxis, value.x - extra.turned);
        extra.turned = value.x;
        break;
    }
    case TweenKind::Value:
    case TweenKind::ColorValue: break;
    }
}

// Must run once per tween, because it lowers live_; callers make sure that done is not yet set.
// The tween stays in its pool until Advance removes it.
void Tweens::End(TweenPool& pool, size_t index, const char* how) {
    TweenState& tween = pool.state(index);
    tween.done = true;
    // The short path in Advance tests ready but not done, so an ended tween must not stay ready.
    tween.ready = false;
    --live_;
    dirty_ = true;
    if (!trace) return;
    // A tween cancelled before its first step gets its "started" line now, ahead of the line about
    // its end.
    if (!tween.announced) Announce(pool, index);
    trace("tween " + std::to_string(tween.id) + " " + how);
}

void Tweens::Fail(TweenPool& pool, size_t index, const char* what) {
    runtime_->log().Error("Exception in tween " + std::to_string(pool.state(index).id) + ": " + what);
    if (!pool.state(index).done) End(pool, index, "failed");
}

// Traced at the first step (or at an earlier end), once the caller has configured the tween.
void Tweens::Announce(TweenPool& pool, size_t index) {
    TweenState& tween = pool.state(index);
    // Set even when no trace is installed, so Prepare does not call this again on each step of a
    // pause or delay.
    tween.announced = true;
    if (!trace) return;
    std::string line = "tween " + std::to_string(tween.id) + " started (" + KindLabel(tween);
    if (GameObject* owner = tween.owner.get()) line += " of " + owner->name;
    char numbers[96];
    // Shows 0.5 rather than the stored 0.499999.
    std::snprintf(numbers, sizeof numbers, ", %g s, ", DurationOf(tween));
    line += numbers;
    line += EaseName(tween.ease);
    // Prepare announces before it adds dt, so at a first step the delay is still shown in full.
    if (tween.elapsed < 0.0 && !tween.begun) {
        std::snprintf(numbers, sizeof numbers, ", delay %g s", -tween.elapsed);
        line += numbers;
    }
    // Two runs make one round trip: 6 runs left are printed as 3 times.
    if (tween.legsLeft < 0) line += ", ping-pong forever";
    else if (tween.legsLeft > 1) line += ", ping-pong " + std::to_string(tween.legsLeft / 2) + " times";
    trace(line + ")");
}

}  // namespace lp

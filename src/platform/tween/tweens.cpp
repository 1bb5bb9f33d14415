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

Vector4 FromScalar(float v) { return {v, 0.f, 0.f, 0.f}; }
Vector4 FromVector(const Vector3& v) { return {v.x, v.y, v.z, 0.f}; }
Vector4 FromColor(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Vector3 ToVector(const Vector4& v) { return {v.x, v.y, v.z}; }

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

Tweens::Tweens() : runtime_(&Runtime::Current()) {
    runtime_->AddPhaseHook(Phase::Tweens, [this] { Advance(runtime_->time().deltaTime); });
}

Tweens& Tweens::Get() { return Runtime::Current().Global<Tweens>(); }

// ---- starts ---------------------------------------------------------------------------------

Tween& Tweens::Start(TweenKind kind, GameObject* owner, Component* target, const Vector4* from, const Vector4& to,
                     float duration) {
    auto& list = walking_ ? pending_ : entries_;
    TweenState& tween = list.emplace_back();
    tween.id = nextId_++;
    tween.kind = kind;
    tween.duration = duration > 0.f ? duration : 0.f;  // also catches NaN
    tween.hasFrom = from != nullptr;
    if (from) tween.from = *from;
    tween.to = to;
    tween.owner = Ref<GameObject>(owner);
    tween.target = Ref<Component>(target);
    ++live_;

    handle_ = Tween{};
    handle_.id = tween.id;
    handle_.tweens_ = this;
    handle_.index_ = static_cast<uint32_t>(list.size() - 1);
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

namespace {
Transform* TransformOf(GameObject* owner) { return owner ? owner->transform() : nullptr; }
}  // namespace

Tween& Tweens::Scale(GameObject* owner, const Vector3& to, float duration) {
    return Start(TweenKind::Scale, owner, TransformOf(owner), nullptr, FromVector(to), duration);
}

Tween& Tweens::Scale(GameObject* owner, const Vector3& from, const Vector3& to, float duration) {
    const Vector4 start = FromVector(from);
    return Start(TweenKind::Scale, owner, TransformOf(owner), &start, FromVector(to), duration);
}

Tween& Tweens::StartAxis(uint8_t axis, GameObject* owner, const float* from, float to, float duration) {
    const Vector4 start = FromScalar(from ? *from : 0.f);
    Tween& handle = Start(TweenKind::ScaleAxis, owner, TransformOf(owner), from ? &start : nullptr, FromScalar(to),
                          duration);
    State(handle)->axis = axis;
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
    return Start(TweenKind::Move, owner, TransformOf(owner), nullptr, FromVector(to), duration);
}

Tween& Tweens::Move(GameObject* owner, const Vector3& from, const Vector3& to, float duration) {
    const Vector4 start = FromVector(from);
    return Start(TweenKind::Move, owner, TransformOf(owner), &start, FromVector(to), duration);
}

Tween& Tweens::MoveLocal(GameObject* owner, const Vector3& to, float duration) {
    return Start(TweenKind::MoveLocal, owner, TransformOf(owner), nullptr, FromVector(to), duration);
}

Tween& Tweens::MoveLocal(GameObject* owner, const Vector3& from, const Vector3& to, float duration) {
    const Vector4 start = FromVector(from);
    return Start(TweenKind::MoveLocal, owner, TransformOf(owner), &start, FromVector(to), duration);
}

Tween& Tweens::RotateLocal(GameObject* owner, const Vector3& euler, float duration) {
    return Start(TweenKind::RotateLocal, owner, TransformOf(owner), nullptr, FromVector(euler), duration);
}

Tween& Tweens::RotateLocal(GameObject* owner, const Vector3& fromEuler, const Vector3& toEuler, float duration) {
    const Vector4 start = FromVector(fromEuler);
    return Start(TweenKind::RotateLocal, owner, TransformOf(owner), &start, FromVector(toEuler), duration);
}

Tween& Tweens::RotateAround(GameObject* owner, const Vector3& axis, float degrees, float duration) {
    // The value is the angle turned so far, from 0 to degrees.
    const Vector4 start = FromScalar(0.f);
    Tween& handle = Start(TweenKind::RotateAround, owner, TransformOf(owner), &start, FromScalar(degrees), duration);
    State(handle)->rotationAxis = axis;
    return handle;
}

// ---- operations -----------------------------------------------------------------------------

template <class Visit>
void Tweens::ForEachLive(Visit&& visit) {
    for (auto* list : {&entries_, &pending_})
        for (TweenState& tween : *list)
            if (!tween.done) visit(tween);
}

TweenState* Tweens::Find(int id) {
    return const_cast<TweenState*>(static_cast<const Tweens*>(this)->Find(id));
}

const TweenState* Tweens::Find(int id) const {
    if (id <= 0) return nullptr;
    for (const auto* list : {&entries_, &pending_}) {
        const auto it = std::lower_bound(list->begin(), list->end(), id,
                                         [](const TweenState& tween, int key) { return tween.id < key; });
        if (it != list->end() && it->id == id) return &*it;
    }
    return nullptr;
}

TweenState* Tweens::State(const Tween& handle) { return handle.State(); }

bool Tweens::Cancel(int id) {
    TweenState* tween = Find(id);
    if (!tween || tween->done) return false;
    End(*tween, "cancelled");
    return true;
}

int Tweens::Cancel(const GameObject* owner) {
    if (!owner) return 0;
    const Ref<GameObject> key(const_cast<GameObject*>(owner));
    int ended = 0;
    ForEachLive([&](TweenState& tween) {
        if (tween.owner == key) {
            End(tween, "cancelled");
            ++ended;
        }
    });
    return ended;
}

void Tweens::CancelAll() {
    ForEachLive([&](TweenState& tween) { End(tween, "cancelled"); });
}

bool Tweens::IsTweening(int id) const {
    const TweenState* tween = Find(id);
    return tween && !tween->done && Alive(*tween);
}

bool Tweens::IsTweening(const GameObject* owner) const {
    if (!owner) return false;
    const Ref<GameObject> key(const_cast<GameObject*>(owner));
    for (const auto* list : {&entries_, &pending_})
        for (const TweenState& tween : *list)
            if (!tween.done && tween.owner == key && Alive(tween)) return true;
    return false;
}

void Tweens::PauseAll() {
    ForEachLive([](TweenState& tween) { tween.paused = true; });
}

void Tweens::ResumeAll() {
    ForEachLive([](TweenState& tween) { tween.paused = false; });
}

bool Tweens::SetEnd(int id, TweenShape shape, const Vector4& to) {
    TweenState* tween = Find(id);
    if (!tween || tween->done || ShapeOf(tween->kind) != shape) return false;
    tween->to = to;
    return true;
}

bool Tweens::SetTo(int id, float to) { return SetEnd(id, TweenShape::Scalar, FromScalar(to)); }
bool Tweens::SetTo(int id, const Vector3& to) { return SetEnd(id, TweenShape::Vector3, FromVector(to)); }
bool Tweens::SetTo(int id, const Color& to) { return SetEnd(id, TweenShape::Color, FromColor(to)); }

// ---- the tween phase ------------------------------------------------------------------------

void Tweens::Advance(float dt) {
    // Only the tweens present now: starts during the walk go to pending_, ends are only marked.
    walking_ = true;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        TweenState& tween = entries_[i];
        if (tween.done) continue;
        try {
            Step(tween, dt);
        } catch (const std::exception& e) {
            runtime_->log().Error("Exception in tween " + std::to_string(tween.id) + ": " + e.what());
            if (!tween.done) End(tween, "failed");
        } catch (...) {
            runtime_->log().Error("Exception in tween " + std::to_string(tween.id));
            if (!tween.done) End(tween, "failed");
        }
    }
    walking_ = false;
    if (dirty_ || !pending_.empty()) Compact();
}

bool Tweens::Alive(const TweenState& tween) const {
    if (tween.owner.set() && !tween.owner.alive()) return false;
    return !NeedsTarget(tween.kind) || tween.target.alive();
}

void Tweens::Step(TweenState& tween, float dt) {
    if (!Alive(tween)) {
        End(tween, "ended (its object is gone)");
        return;
    }
    if (!tween.announced) Announce(tween);
    if (tween.paused) return;

    tween.elapsed += dt;
    if (!tween.begun) {
        if (tween.elapsed < -kTimeSlack) return;  // still in its delay
        if (tween.elapsed < 0.0) tween.elapsed = 0.0;
        Begin(tween);
    }

    const double duration = tween.duration;
    const bool runEnds = tween.elapsed >= duration - kTimeSlack;
    Vector4 value;
    if (runEnds) {
        value = tween.reversed ? tween.from : tween.to;
    } else {
        const float t = static_cast<float>(tween.elapsed / duration);
        value = Vector4::LerpUnclamped(tween.from, tween.to, Evaluate(tween.ease, tween.reversed ? 1.f - t : t));
    }
    Apply(tween, value);
    if (tween.onUpdate) {
        tween.onUpdate(value);
        if (tween.done) return;  // cancelled from its own callback
    }
    if (!runEnds) return;
    if (!Alive(tween)) {  // its own callback destroyed the object: no completion
        End(tween, "ended (its object is gone)");
        return;
    }

    if (tween.legsLeft > 0 && --tween.legsLeft == 0) {
        End(tween, "completed");
        if (tween.onComplete) tween.onComplete();
        return;
    }
    // Ping-pong: turn round, carrying the overshoot into the next run.
    tween.reversed = !tween.reversed;
    tween.elapsed = std::max(0.0, tween.elapsed - duration);
}

void Tweens::Begin(TweenState& tween) {
    tween.begun = true;
    if (tween.hasFrom) return;
    Component* target = tween.target.raw();
    switch (tween.kind) {
    case TweenKind::ImageAlpha: tween.from = FromScalar(static_cast<Image*>(target)->color.a); break;
    case TweenKind::SpriteAlpha: tween.from = FromScalar(static_cast<SpriteRenderer*>(target)->color.a); break;
    case TweenKind::Scale: tween.from = FromVector(static_cast<Transform*>(target)->localScale); break;
    case TweenKind::ScaleAxis: {
        const Vector3& scale = static_cast<Transform*>(target)->localScale;
        tween.from = FromScalar(tween.axis == 0 ? scale.x : tween.axis == 1 ? scale.y : scale.z);
        break;
    }
    case TweenKind::Move: tween.from = FromVector(static_cast<Transform*>(target)->position()); break;
    case TweenKind::MoveLocal: tween.from = FromVector(static_cast<Transform*>(target)->localPosition); break;
    case TweenKind::RotateLocal: tween.from = FromVector(static_cast<Transform*>(target)->localEulerAngles()); break;
    case TweenKind::Value:
    case TweenKind::ColorValue:
    case TweenKind::RotateAround: break;  // always given a start
    }
}

void Tweens::Apply(TweenState& tween, const Vector4& value) {
    Component* target = tween.target.raw();
    switch (tween.kind) {
    case TweenKind::Value:
    case TweenKind::ColorValue: break;  // the callback is the point
    case TweenKind::ImageAlpha: static_cast<Image*>(target)->color.a = value.x; break;
    case TweenKind::SpriteAlpha: static_cast<SpriteRenderer*>(target)->color.a = value.x; break;
    case TweenKind::Scale: static_cast<Transform*>(target)->localScale = ToVector(value); break;
    case TweenKind::ScaleAxis: {
        Vector3& scale = static_cast<Transform*>(target)->localScale;
        (tween.axis == 0 ? scale.x : tween.axis == 1 ? scale.y : scale.z) = value.x;
        break;
    }
    case TweenKind::Move: static_cast<Transform*>(target)->SetPosition(ToVector(value)); break;
    case TweenKind::MoveLocal: static_cast<Transform*>(target)->localPosition = ToVector(value); break;
    case TweenKind::RotateLocal:
        static_cast<Transform*>(target)->localRotation = Quaternion::Euler(value.x, value.y, value.z);
        break;
    case TweenKind::RotateAround: {
        auto* transform = static_cast<Transform*>(target);
        transform->RotateAround(transform->position(), tween.rotationAxis, value.x - tween.turned);
        tween.turned = value.x;
        break;
    }
    }
}

void Tweens::End(TweenState& tween, const char* how) {
    tween.done = true;
    --live_;
    dirty_ = true;
    if (!trace) return;
    if (!tween.announced) Announce(tween);
    trace("tween " + std::to_string(tween.id) + " " + how);
}

// Traced at the first step (or at an earlier end), once the caller has configured the tween.
void Tweens::Announce(TweenState& tween) {
    tween.announced = true;
    if (!trace) return;
    std::string line = "tween " + std::to_string(tween.id) + " started (" + KindLabel(tween);
    if (GameObject* owner = tween.owner.get()) line += " of " + owner->name;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, ", %g s, ", static_cast<double>(tween.duration));
    line += numbers;
    line += EaseName(tween.ease);
    if (tween.elapsed < 0.0 && !tween.begun) {
        std::snprintf(numbers, sizeof numbers, ", delay %g s", -tween.elapsed);
        line += numbers;
    }
    if (tween.legsLeft < 0) line += ", ping-pong forever";
    else if (tween.legsLeft > 1) line += ", ping-pong " + std::to_string(tween.legsLeft / 2) + " times";
    trace(line + ")");
}

void Tweens::Compact() {
    dirty_ = false;
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].done) continue;
        if (kept != i) entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    for (TweenState& tween : pending_)
        if (!tween.done) entries_.push_back(std::move(tween));
    pending_.clear();
}

}  // namespace lp

/*
 * Advances particles and the emission clock once per fixed step. FixedUpdate passes the step
 * length to Advance, which ages, collides and moves the existing particles, then emits new ones,
 * wraps or ends the cycle, and lastly has Deliver run the callbacks. state_ tells how playback
 * stands and emitting_ whether the cycle still produces: a non-looping system drops emitting_ at
 * its duration but stays Playing until particles_ is empty. The playback calls only change this
 * state, on one system or on a whole subtree.
 */
#include "platform/engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/physics/collider.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"

namespace lp {

namespace {
// Sums of fixed steps drift by a few ulps; without slack a 1 s run at 10 a second could emit 9.
constexpr float kSlack = 1e-4f;

// A callback may destroy the target or change its components, so both the reference and the size
// are checked again on each pass. An exception is logged per component, and the remaining ones
// still get their call.
void SendCollision(GameObject& target, GameObject* other) {
    const Ref<GameObject> alive(&target);
    for (size_t i = 0; alive.alive() && i < target.components().size(); ++i) {
        Component* c = target.components()[i];
        if (c->isDestroying()) continue;
        try {
            c->OnParticleCollision(other);
        } catch (const std::exception& e) {
            LogError(std::string("Exception in OnParticleCollision of ") + target.name + ": " + e.what());
        }
    }
}
}  // namespace

template <class F>
void ParticleSystem::ForEachSystem(bool withChildren, F&& apply) {
    if (!withChildren) {
        apply(*this);
        return;
    }
    for (ParticleSystem* system : GetComponentsInChildren<ParticleSystem>(true)) apply(*system);
}

// Only a start from Stopped resets the clock and the debt. Resuming from Paused keeps both, along
// with emitting_, so a one-shot system paused after its duration does not emit again. On a playing
// system this does nothing; it does not restart the cycle.
void ParticleSystem::PlaySelf() {
    if (state_ == State::Playing) return;
    if (state_ == State::Stopped) {
        time_ = 0.f;
        emissionDebt_ = 0.f;
        emitting_ = true;
    }
    state_ = State::Playing;
}

void ParticleSystem::Play(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& s) { s.PlaySelf(); });
}

// The state becomes Stopped at once even with particles in flight; Advance goes on moving them,
// and isAlive stays true until they are gone.
void ParticleSystem::Stop(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& s) {
        s.state_ = State::Stopped;
        s.emitting_ = false;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& s) { s.particles_.clear(); });
}

// A stopped system is left alone, so its remaining particles keep flying.
void ParticleSystem::Pause(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& s) {
        if (s.state_ == State::Playing) s.state_ = State::Paused;
    });
}

void ParticleSystem::Emit(int count) { EmitAt(count, transform()->position(), transform()->forward() * startSpeed); }

void ParticleSystem::EmitAt(int count, const Vector3& origin, const Vector3& velocity) {
    // Room is negative when maxParticles was lowered below the current count; the loop then adds
    // nothing, as it does for a negative count.
    const int room = std::max(maxParticles, 0) - particleCount();
    for (int i = 0, n = std::min(count, room); i < n; ++i) particles_.push_back({origin, velocity, 0.f});
}

bool ParticleSystem::isAlive(bool withChildren) const {
    if (!withChildren) return state_ != State::Stopped || !particles_.empty();
    for (const ParticleSystem* system : GetComponentsInChildren<ParticleSystem>(true))
        if (system->isAlive(false)) return true;
    return false;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) PlaySelf();
}

// Resets this system only, without going through its children.
void ParticleSystem::OnDisable() {
    state_ = State::Stopped;
    emitting_ = false;
    time_ = 0.f;
    particles_.clear();
}

void ParticleSystem::FixedUpdate() { Advance(CurrentTime().fixedDeltaTime); }

void ParticleSystem::Advance(float dt) {
    // Stopped systems pass, since their leftover particles must still age. The negated test also
    // turns away a NaN step.
    if (state_ == State::Paused || !(dt > 0.f)) return;
    collisions_.clear();
    // Compacts in place: kept never runs ahead of the particle being read, so survivors overwrite
    // only entries already handled, and the resize drops the tail.
    size_t kept = 0;
    for (const Particle& old : particles_) {
        Particle p = old;
        p.age += dt;
        // Expiry comes before the collision test, so a particle whose life ends in this step hits
        // nothing.
        if (p.age >= startLifetime - kSlack) continue;
        if (collisionsEnabled)
            if (GameObject* other = FindCollision(p, dt)) {
                collisions_.push_back({Ref<GameObject>(other)});
                continue;
            }
        p.position += p.velocity * dt;
        particles_[kept++] = p;
    }
    particles_.resize(kept);

    if (state_ == State::Playing) {
        if (emitting_) {
            // A one-shot cycle emits only for the part of the step inside its duration: with
            // duration 1, time_ 0.99 and dt 0.02, that is 0.01 s.
            const float emitFor = looping ? dt : Mathf::Clamp(duration - time_, 0.f, dt);
            emissionDebt_ += std::max(emissionRate, 0.f) * emitFor;
            // At 10 a second and dt 0.02 each step owes 0.2, so the fifth brings the debt to about
            // 1. If rounding leaves 0.99999, the slack still yields one particle, and the clamp
            // below keeps the remainder from going negative.
            const int count = static_cast<int>(std::floor(emissionDebt_ + kSlack));
            emissionDebt_ = std::max(emissionDebt_ - static_cast<float>(count), 0.f);
            // Emission follows the movement loop, so new particles stay at the origin with age 0
            // until the next step.
            if (count > 0) Emit(count);
        }
        time_ += dt;
        if (time_ >= duration - kSlack) {
            if (looping) {
                // Carries the overshoot into the next cycle: duration 1 and time_ 1.01 give 0.01.
                // The max covers a cycle ended slightly early by the slack, fmod a step longer
                // than the duration, and a zero duration never reaches fmod.
                time_ = duration > 0.f ? std::fmod(std::max(time_ - duration, 0.f), duration) : 0.f;
            } else {
                time_ = std::max(duration, 0.f);
                emitting_ = false;
            }
        }
        if (!emitting_ && particles_.empty()) state_ = State::Stopped;
    }
    // Must stay last: a callback may destroy this system, after which no member may be touched.
    Deliver();
}

// The particle's path over this step; the nearest collider not on the system's own object.
GameObject* ParticleSystem::FindCollision(const Particle& p, float dt) {
    // The cast covers just this step's travel, 0.1 units at speed 5 and dt 0.02. A particle that
    // does not move is never tested.
    const float length = p.velocity.magnitude() * dt;
    if (!(length > 0.f)) return nullptr;
    Physics::Get().RaycastAll({p.position, p.velocity}, hits_, length, collidesWith.value);
    // The first hit on another object wins, so the result is the nearest only as long as hits_ is
    // ordered by distance.
    for (const RaycastHit& hit : hits_)
        if (hit.gameObject() != gameObject()) return hit.gameObject();
    return nullptr;
}

// After the particles have moved, so a callback that clears or deactivates the system does not
// pull the list out from under the step. Either side may be destroyed by an earlier call.
void ParticleSystem::Deliver() {
    const Ref<ParticleSystem> self(this);
    for (size_t i = 0; self.alive() && i < collisions_.size(); ++i) {
        GameObject* other = collisions_[i].other.get();
        if (!other) continue;
        // Counts a hit only if the other object still exists at delivery.
        ++collisionCount_;
        SendCollision(*gameObject(), other);
        if (!self.alive()) return;
        // Looked up again because the call just made may have destroyed the other object.
        if (GameObject* stillThere = collisions_[i].other.get()) SendCollision(*stillThere, gameObject());
    }
}

namespace {
// Play, Stop, Clear and Pause are each registered twice, and the casts pick the overload, since a
// bare member pointer would be ambiguous. isAlive is wrapped in a lambda so that its default
// argument applies, making the reported state include the children.
[[maybe_unused]] const auto registration = Register<ParticleSystem>("ParticleSystem")
    .About("Sparkles: particles flying from its object along its forward (+z) while it plays")
    .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .About("play whenever its object becomes active")
    .Field("duration", &ParticleSystem::duration)
        .About("seconds of one emission cycle")
    .Field("looping", &ParticleSystem::looping)
        .About("start the next cycle when one ends; false stops after one")
    .Field("emissionRate", &ParticleSystem::emissionRate)
        .About("particles a second")
    .Field("startLifetime", &ParticleSystem::startLifetime)
        .About("seconds each particle lives")
    .Field("startSpeed", &ParticleSystem::startSpeed)
        .About("scene units a second each particle flies")
    .Field("maxParticles", &ParticleSystem::maxParticles)
        .About("at most this many alive at once")
    .Field("startSize", &ParticleSystem::startSize)
        .About("each particle's size in scene units")
    .Field("startColor", &ParticleSystem::startColor)
        .About("each particle's colour; it fades out over its life")
    .Field("collisionsEnabled", &ParticleSystem::collisionsEnabled)
        .About("particles die where they meet a collider of the collidesWith layers")
    .Field("collidesWith", &ParticleSystem::collidesWith)
        .About("the layers particles collide with")
    .StateProperty("isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); })
    .StateProperty("isPaused", [](const ParticleSystem& p) { return p.isPaused(); })
    .StateProperty("isEmitting", [](const ParticleSystem& p) { return p.isEmitting(); })
    .StateProperty("isAlive", [](const ParticleSystem& p) { return p.isAlive(); })
    .StateProperty("time", [](const ParticleSystem& p) { return p.time(); })
    .StateProperty("particleCount", [](const ParticleSystem& p) { return p.particleCount(); })
    .Op("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play))
    .Op("Play", static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Play))
    .Op("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop))
    .Op("Stop", static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Stop))
    .Op("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear))
    .Op("Clear", static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Clear))
    .Op("Pause", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Pause))
    .Op("Pause", static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Pause))
    .Op("Emit", &ParticleSystem::Emit);
}  // namespace

}  // namespace lp

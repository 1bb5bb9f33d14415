#pragma once
// ParticleSystem: a logical particle effect. While playing it emits `emissionRate` particles a
// second from its object's position, each flying straight along the object's forward at
// `startSpeed` for `startLifetime` seconds; the renderer draws them. The simulation runs in the
// fixed step, so it is the same for any frame rate.
//
// Playback: Play starts (or resumes after Pause); Stop ends emission and leaves the particles
// to live out their lifetime; Clear removes the particles. A system that does not loop stops
// by itself once `duration` has passed and its last particle is gone. With children (the
// default) each call also reaches the particle systems below the object. Deactivating the
// object stops and clears it; `playOnAwake` plays it at each activation.
//
// Collisions: with collisionsEnabled, a particle whose path meets a collider on the
// `collidesWith` layers dies there, and OnParticleCollision is called on the components of the
// system's object (with the collider's object) and on those of the collider's object (with the
// system's object). Colliders on the system's own object are not hit.
#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector3.h"
#include "platform/engine/physics/layer_mask.h"
#include "platform/engine/physics/ray.h"
#include "platform/engine/ref.h"

namespace lp {

class ParticleSystem : public Component {
public:
    bool playOnAwake = true;
    float duration = 5.f;  // seconds of one emission cycle
    bool looping = true;
    float emissionRate = 10.f;  // particles per second
    float startLifetime = 5.f;  // seconds
    float startSpeed = 5.f;     // scene units per second
    int maxParticles = 1000;
    // How the renderer draws each particle: a soft round dot facing the camera, this many
    // scene units across, fading out over its lifetime.
    float startSize = 0.05f;
    Color startColor = Color::white;
    bool collisionsEnabled = false;
    LayerMask collidesWith;

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0.f;
    };

    // Play()/Stop()/Clear()/Pause() include the children; the bool forms choose.
    void Play() { Play(true); }
    void Play(bool withChildren);
    void Stop() { Stop(true); }
    void Stop(bool withChildren);
    void Clear() { Clear(true); }
    void Clear(bool withChildren);
    void Pause() { Pause(true); }
    void Pause(bool withChildren);
    // Adds particles now, playing or not (up to maxParticles).
    void Emit(int count);

    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped; }
    // Playing and still inside its duration (or looping).
    bool isEmitting() const { return state_ == State::Playing && emitting_; }
    // Playing, paused or with particles left; with children, true when any of them is.
    bool isAlive(bool withChildren = true) const;
    // Seconds into the current cycle.
    float time() const { return time_; }
    // Moves the cycle's clock (clamped to 0..duration); emission resumes from there.
    void SetTime(float seconds);
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Particles that have hit a collider so far.
    int64_t collisionCount() const { return collisionCount_; }

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

private:
    enum class State : uint8_t { Stopped, Playing, Paused };
    template <class F> void ForEachSystem(bool withChildren, F&& apply);
    void PlaySelf();
    void Advance(float dt);
    void EmitAt(int count, const Vector3& origin, const Vector3& velocity);
    GameObject* FindCollision(const Particle& p, float dt);
    void Deliver();

    struct Collision {
        Ref<GameObject> other;
    };

    State state_ = State::Stopped;
    bool emitting_ = false;
    float time_ = 0.f;
    float emissionDebt_ = 0.f;  // fraction of a particle owed from earlier steps
    int64_t collisionCount_ = 0;
    std::vector<Particle> particles_;
    std::vector<Collision> collisions_;  // this step's, delivered after the particles moved
    std::vector<RaycastHit> hits_;       // scratch for the casts
};

}  // namespace lp

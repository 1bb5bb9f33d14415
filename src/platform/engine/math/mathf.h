#pragma once
// Scalar helpers shared by the vector, quaternion and colour types. Angles are in degrees
// unless a name says otherwise.
#include <cmath>
#include <limits>

namespace lp::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.f;
inline constexpr float Rad2Deg = 180.f / PI;
// Smallest positive float; for "strictly greater than zero" checks, not for tolerances.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

constexpr float Abs(float f) { return f < 0.f ? -f : f; }
constexpr float Min(float a, float b) { return a < b ? a : b; }
constexpr float Max(float a, float b) { return a > b ? a : b; }

constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
constexpr int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
}
constexpr float Clamp01(float value) { return Clamp(value, 0.f, 1.f); }

constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

// Where value sits between a and b, clamped to 0..1; 0 when the range is empty.
constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.f;
}

constexpr float Sign(float f) { return f >= 0.f ? 1.f : -1.f; }

constexpr float MoveTowards(float current, float target, float maxDelta) {
    const float delta = target - current;
    if (Abs(delta) <= maxDelta) return target;
    return current + Sign(delta) * maxDelta;
}

// Relative tolerance with a floor, so both large and near-zero values compare sensibly.
inline bool Approximately(float a, float b) {
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * scale, Epsilon * 8.f);
}

// Wraps t into [0, length).
inline float Repeat(float t, float length) {
    const float r = t - std::floor(t / length) * length;
    // Tiny negative inputs can round up to exactly length.
    return r >= length ? 0.f : Clamp(r, 0.f, length);
}

// Bounces t back and forth between 0 and length.
inline float PingPong(float t, float length) {
    const float r = Repeat(t, length * 2.f);
    return length - std::fabs(r - length);
}

// Shortest signed difference from current to target, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.f);
    if (delta > 180.f) delta -= 360.f;
    return delta;
}

// Interpolates along the shorter way round the circle; t clamped to 0..1.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

// Hermite ease between from and to; t clamped to 0..1.
constexpr float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = t * t * (3.f - 2.f * t);
    return to * t + from * (1.f - t);
}

}  // namespace lp::Mathf

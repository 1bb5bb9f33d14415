#include "platform/engine/services/random.h"

#include <algorithm>
#include <cmath>

namespace lp {

Random::Random() : engine_(std::random_device{}()) {}

Random::Random(uint32_t seed) : engine_(seed) {}

void Random::InitState(uint32_t seed) { engine_.seed(seed); }

float Random::UnitFromBits(uint32_t bits) {
    // 24 bits fill a float mantissa exactly, so every step is representable and 1 is reachable.
    constexpr float kMax = 16777215.f;  // 2^24 - 1
    return static_cast<float>(bits >> 8) / kMax;
}

float Random::Lerp(float min, float max, float t) {
    // Weighted form: exact at both ends and cannot overflow for any finite pair.
    const float value = min * (1.f - t) + max * t;
    const float lo = std::min(min, max);
    const float hi = std::max(min, max);
    return std::clamp(value, lo, hi);
}

float Random::Value() { return UnitFromBits(static_cast<uint32_t>(engine_())); }

float Random::Range(float min, float max) { return Lerp(min, max, Value()); }

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Reject the top partial bucket so every value is equally likely.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t bits = 0;
    do {
        bits = static_cast<uint32_t>(engine_());
    } while (bits >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(bits % span));
}

Vector3 Random::InsideUnitSphere() {
    // Rejection from the cube keeps the result uniform without trigonometry.
    for (;;) {
        const float x = Range(-1.f, 1.f);
        const float y = Range(-1.f, 1.f);
        const float z = Range(-1.f, 1.f);
        if (x * x + y * y + z * z <= 1.f) return Vector3{x, y, z};
    }
}

Vector3 Random::OnUnitSphere() {
    for (;;) {
        const float x = Range(-1.f, 1.f);
        const float y = Range(-1.f, 1.f);
        const float z = Range(-1.f, 1.f);
        const float lengthSquared = x * x + y * y + z * z;
        // Too close to the centre the direction is poorly defined.
        if (lengthSquared > 1e-4f && lengthSquared <= 1.f) {
            const float length = std::sqrt(lengthSquared);
            return Vector3{x / length, y / length, z / length};
        }
    }
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        const float x = Range(-1.f, 1.f);
        const float y = Range(-1.f, 1.f);
        if (x * x + y * y <= 1.f) return Vector2{x, y};
    }
}

}  // namespace lp

#pragma once
// Random: a seedable generator whose sequence for a given seed is identical on every machine
// and standard library (std::mt19937 is fully specified; the mappings below are our own and use
// only exactly-rounded arithmetic, no library distributions or trigonometry).
#include <cstdint>
#include <random>

#include "platform/engine/math/vector.h"

namespace lp {

class Random {
public:
    // Seeded from the system's entropy source; call InitState for a reproducible run.
    Random();
    explicit Random(uint32_t seed);

    void InitState(uint32_t seed);

    // [0, 1], both ends included.
    float Value();
    // [min, max], both ends included; the arguments may come in either order.
    float Range(float min, float max);
    // [min, maxExclusive), unbiased; min when maxExclusive <= min.
    int Range(int min, int maxExclusive);

    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();
    Vector2 InsideUnitCircle();

    // The mappings Value() and Range(float) use, exposed so their ends can be checked exactly.
    static float UnitFromBits(uint32_t bits);
    static float Lerp(float min, float max, float t);

private:
    std::mt19937 engine_;
};

}  // namespace lp

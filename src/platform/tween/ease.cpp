/*
 * Turns the linear progress of a tween into eased progress. Evaluate is the entry point: it
 * settles the ends, splits the enum value into a row and a column, and calls the curve found there
 * in a constant table. The curve functions keep no state and count on Evaluate for a t strictly
 * between 0 and 1. A new curve has to go into the enum, the name list and the table at the same
 * place.
 */
#include "platform/tween/ease.h"

#include <cmath>

#include "platform/engine/math/mathf.h"

namespace lp {

namespace {

constexpr float kBackOvershoot = 1.70158f;
// The in-out back curve overshoots by the same fraction at each end, which takes a larger constant.
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;
constexpr float kHalfPi = Mathf::PI / 2.f;

template <int N>
constexpr float Power(float t) {
    float p = t;
    for (int i = 1; i < N; ++i) p *= t;
    return p;
}

template <int N> float InPower(float t) { return Power<N>(t); }
template <int N> float OutPower(float t) { return 1.f - Power<N>(1.f - t); }
// The first half is the in curve at double speed and half height, the second its mirror image:
// with N = 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
template <int N> float InOutPower(float t) {
    return t < 0.5f ? Power<N>(2.f * t) / 2.f : 1.f - Power<N>(2.f - 2.f * t) / 2.f;
}

float InSine(float t) { return 1.f - std::cos(t * kHalfPi); }
float OutSine(float t) { return std::sin(t * kHalfPi); }
float InOutSine(float t) { return (1.f - std::cos(Mathf::PI * t)) / 2.f; }

float InExpo(float t) { return std::exp2(10.f * t - 10.f); }
float OutExpo(float t) { return 1.f - std::exp2(-10.f * t); }
float InOutExpo(float t) {
    return t < 0.5f ? std::exp2(20.f * t - 10.f) / 2.f : (2.f - std::exp2(10.f - 20.f * t)) / 2.f;
}

// Beyond t = 1 the root's argument is negative and the result NaN, so the clamping in Evaluate
// matters here.
float InCirc(float t) { return 1.f - std::sqrt(1.f - t * t); }
float OutCirc(float t) { return std::sqrt(1.f - (t - 1.f) * (t - 1.f)); }
float InOutCirc(float t) {
    const float u = 2.f * t;
    return t < 0.5f ? (1.f - std::sqrt(1.f - u * u)) / 2.f : (std::sqrt(1.f - (2.f - u) * (2.f - u)) + 1.f) / 2.f;
}

// Below 0 until t reaches about 0.63, with its lowest value, about -0.1, near t = 0.42.
float InBack(float t) { return (kBackOvershoot + 1.f) * t * t * t - kBackOvershoot * t * t; }
float OutBack(float t) {
    const float u = t - 1.f;
    return 1.f + (kBackOvershoot + 1.f) * u * u * u + kBackOvershoot * u * u;
}
float InOutBack(float t) {
    constexpr float s = kBackInOutOvershoot;
    const float u = 2.f * t;
    if (t < 0.5f) return u * u * ((s + 1.f) * u - s) / 2.f;
    const float v = u - 2.f;
    return (v * v * ((s + 1.f) * v + s) + 2.f) / 2.f;
}

// A factor in radians, not a length of time: 10t grows by 3 in one wave, so a wave takes 0.3 of
// the run.
constexpr float kElasticPeriod = 2.f * Mathf::PI / 3.f;
constexpr float kElasticInOutPeriod = 2.f * Mathf::PI / 4.5f;
float InElastic(float t) { return -std::exp2(10.f * t - 10.f) * std::sin((10.f * t - 10.75f) * kElasticPeriod); }
float OutElastic(float t) { return std::exp2(-10.f * t) * std::sin((10.f * t - 0.75f) * kElasticPeriod) + 1.f; }
float InOutElastic(float t) {
    const float wave = std::sin((20.f * t - 11.125f) * kElasticInOutPeriod);
    return t < 0.5f ? -std::exp2(20.f * t - 10.f) * wave / 2.f : std::exp2(10.f - 20.f * t) * wave / 2.f + 1.f;
}

// Four parabolas that each end at 1, because n is d squared: at t = 2 / d the second gives 0.25 +
// 0.75. Changing one offset alone breaks the joins.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.f / d) return n * t * t;
    if (t < 2.f / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
float InBounce(float t) { return 1.f - OutBounce(1.f - t); }
float InOutBounce(float t) {
    return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
}

using Curve = float (*)(float);

// By curve, then in / out / in-out, in the order of the Ease values.
constexpr Curve kTable[ease_detail::kCurveCount][ease_detail::kDirectionCount] = {
    {InPower<2>, OutPower<2>, InOutPower<2>},
    {InPower<3>, OutPower<3>, InOutPower<3>},
    {InPower<4>, OutPower<4>, InOutPower<4>},
    {InPower<5>, OutPower<5>, InOutPower<5>},
    {InSine, OutSine, InOutSine},
    {InExpo, OutExpo, InOutExpo},
    {InCirc, OutCirc, InOutCirc},
    {InBack, OutBack, InOutBack},
    {InElastic, OutElastic, InOutElastic},
    {InBounce, OutBounce, InOutBounce},
};

}  // namespace

// A NaN t fails the first comparison and gives 0.
float Evaluate(Ease ease, float t) {
    // The ends are written, not computed: several curves miss them by a rounding error (or,
    // for expo, by design), and a finished tween must land exactly.
    if (!(t > 0.f)) return 0.f;
    if (t >= 1.f) return 1.f;
    const auto index = static_cast<size_t>(ease);
    // Linear has no table row; a value outside the enum is treated like it, which keeps the lookup
    // in range.
    if (index == 0 || index >= ease_detail::kEaseCount) return t;
    // OutBack is 23, so 22 / 3 picks row 7 and 22 % 3 picks column 1.
    const size_t curve = (index - 1) / ease_detail::kDirectionCount;
    const size_t direction = (index - 1) % ease_detail::kDirectionCount;
    return kTable[curve][direction](t);
}

}  // namespace lp

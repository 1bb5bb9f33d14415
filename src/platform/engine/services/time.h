#pragma once
// TimeState: the frame clock. Scaled time drives gameplay and the fixed step; unscaled time
// keeps running while the game is paused through timeScale = 0.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lp {

struct TimeState {
    // Beyond this many fixed steps in one frame the rest are dropped, so a slow frame cannot
    // make the next one slower still.
    static constexpr int kMaxFixedStepsPerFrame = 8;

    double time = 0;
    float deltaTime = 0;
    double unscaledTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    float timeScale = 1;
    float maximumDeltaTime = 1.f / 3.f;
    int64_t frameCount = 0;
    // Advance adds each frame's real duration; a runtime with a wall clock may overwrite it.
    double realtimeSinceStartup = 0;

    // Starts a new frame that took `dt` real seconds. The scaled delta is capped at
    // maximumDeltaTime (a long stall must not teleport the game); the unscaled one is not.
    void Advance(double dt) {
        if (!(dt > 0)) dt = 0;  // also catches NaN
        const double capped = std::min(dt, static_cast<double>(std::max(maximumDeltaTime, 0.f)));
        const double scaled = capped * std::max(timeScale, 0.f);
        unscaledDeltaTime = static_cast<float>(dt);
        unscaledTime += dt;
        realtimeSinceStartup += dt;
        deltaTime = static_cast<float>(scaled);
        time += scaled;
        ++frameCount;
    }

    // Whole fixed steps that fit in `owed` seconds, at most `cap`. A sliver of tolerance stops
    // rounding in the sums (e.g. sixty 1/60 s frames) from losing a step.
    static int FixedStepsFor(double owed, double step, int cap = kMaxFixedStepsPerFrame) {
        if (!(step > 0) || !(owed > 0) || cap <= 0) return 0;
        const double steps = std::floor(owed / step + 1e-6);
        return steps >= cap ? cap : static_cast<int>(steps);
    }

    // Fixed steps this frame still owes, given how far fixedTime trails time.
    int FixedStepsOwed() const { return FixedStepsFor(time - fixedTime, fixedDeltaTime); }

    // Like FixedStepsOwed, but first drops whole steps beyond the cap so the backlog does not
    // carry over. Run the result with AdvanceFixedStep() once per step.
    int TakeFixedSteps() {
        const int owed = FixedStepsFor(time - fixedTime, fixedDeltaTime,
                                       std::numeric_limits<int>::max());
        if (owed <= kMaxFixedStepsPerFrame) return owed;
        fixedTime += static_cast<double>(owed - kMaxFixedStepsPerFrame) * fixedDeltaTime;
        return kMaxFixedStepsPerFrame;
    }

    void AdvanceFixedStep() { fixedTime += fixedDeltaTime; }
};

}  // namespace lp

// 10,000 scheduler routines that each wait one frame, resumed by real frames, against calling the
// same step as a plain function through a std::function. Also counts allocations per resume.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "platform/engine/runtime.h"
#include "platform/routine/routine_scheduler.h"
#include "bench_main.h"

namespace {

constexpr int kRoutines = 10000;
constexpr double kFrameTime = 1.0 / 60.0;

// Every variant increments this same counter, so the work done per resume or call is identical and
// the timings differ only in how Step is reached.
int64_t steps = 0;

void Step() { ++steps; }

// Never returns: each resume finishes the co_await, goes round the loop, calls Step once and
// suspends again, so one resume is exactly one step.
lp::Routine EveryFrame() {
    for (;;) {
        Step();
        co_await lp::NextFrame();
    }
}

// The floor: the same coroutines resumed straight from a list, with no scheduler at all.
struct Bare {
    // Suspending at the start means that creating the coroutine runs none of its body; the first
    // Step happens on the first resume. Bare has no destructor, so the coroutine frame outlives
    // the Bare object and the copied handle stays usable.
    struct promise_type {
        Bare get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

Bare BareEveryFrame() {
    for (;;) {
        Step();
        co_await std::suspend_always{};
    }
}

// runtime is the first member, so it is already built when the constructor body starts the
// routines and steps frames. Both lists hold kRoutines entries, which lets Report divide by the
// same number for each benchmark.
struct RoutineScene {
    lp::Runtime runtime;
    std::vector<std::function<void()>> plain;
    std::vector<std::coroutine_handle<Bare::promise_type>> bare;
    explicit RoutineScene(const std::filesystem::path& data) : runtime(lp::RuntimeOptions{{}, data}) {
        for (int i = 0; i < kRoutines; ++i) lp::RoutineScheduler::Get().Run(EveryFrame());
        plain.assign(kRoutines, std::function<void()>(&Step));
        for (int i = 0; i < kRoutines; ++i) bare.push_back(BareEveryFrame().handle);
        for (int i = 0; i < 3; ++i) runtime.Step(kFrameTime);
    }
};

RoutineScene* scene = nullptr;

// allocations is the total over the whole run, so it is divided by iterations times kRoutines:
// 20,000 allocations in 2 iterations give 1 per resume. The lower bound of 1 avoids dividing by
// zero. kInvert turns the rate into seconds per resume, so an iteration of 200 us shows as 20 ns.
void Report(benchmark::State& state, size_t allocations) {
    state.counters["per_resume"] =
        benchmark::Counter(kRoutines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs/resume"] = static_cast<double>(allocations) /
                                      (static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) * kRoutines);
}

void BM_RoutineResume(benchmark::State& state) {
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) scene->runtime.Step(kFrameTime);
    Report(state, lp::bench::allocationCount - before);
}

void BM_StdFunctionStep(benchmark::State& state) {
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) {
        for (auto& f : scene->plain) f();
        benchmark::ClobberMemory();
    }
    Report(state, lp::bench::allocationCount - before);
}

void BM_BareCoroutineResume(benchmark::State& state) {
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) {
        // The coroutine body loops forever, so no handle ever reaches its final suspend point and
        // resuming stays valid for as many iterations as the library picks.
        for (auto h : scene->bare) h.resume();
        benchmark::ClobberMemory();
    }
    Report(state, lp::bench::allocationCount - before);
}

BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCoroutineResume)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdFunctionStep)->Unit(benchmark::kMicrosecond);

void PrintSummary(const lp::bench::ResultsReporter& results) {
    // All three results are needed for the ratio and the scheduler's share, so a run filtered to
    // fewer benchmarks prints no summary.
    const auto *r = results.Find("BM_RoutineResume"), *f = results.Find("BM_StdFunctionStep"),
               *b = results.Find("BM_BareCoroutineResume");
    if (r && f && b) {
        // The benchmarks report in microseconds per iteration, hence the factor 1000: 200 us over
        // 10,000 routines is 20 ns each.
        const double routineNs = r->time * 1000.0 / kRoutines, plainNs = f->time * 1000.0 / kRoutines,
                     bareNs = b->time * 1000.0 / kRoutines;
        std::printf("\n%d routines waiting one frame: %.2f ns per resume, std::function step %.2f ns -> ratio %.2f"
                    " (goal <= 3)\nbare coroutine resume with no scheduler: %.2f ns (scheduler adds %.2f ns)\n"
                    "allocations per resume: %.4f (goal 0)\n",
                    kRoutines, routineNs, plainNs, routineNs / plainNs, bareNs, routineNs - bareNs,
                    r->counters.at("allocs/resume"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    return lp::bench::Main(argc, argv, "routine", scene, PrintSummary);
}

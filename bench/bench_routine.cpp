// 10,000 scheduler routines that each wait one frame, resumed by real frames, against calling the
// same step as a plain function through a std::function. Also counts allocations per resume.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "platform/engine/runtime.h"
#include "platform/routine/routine_scheduler.h"
#include "results_reporter.h"

namespace {

constexpr int kRoutines = 10000;
constexpr double kFrameTime = 1.0 / 60.0;

int64_t steps = 0;

void Step() { ++steps; }

lp::Routine EveryFrame() {
    for (;;) {
        Step();
        co_await lp::NextFrame();
    }
}

struct RoutineScene {
    lp::Runtime runtime;
    std::vector<std::function<void()>> plain;
    explicit RoutineScene(const std::filesystem::path& data) : runtime(lp::RuntimeOptions{{}, data}) {
        for (int i = 0; i < kRoutines; ++i) lp::RoutineScheduler::Get().Run(EveryFrame());
        plain.assign(kRoutines, std::function<void()>(&Step));
        for (int i = 0; i < 3; ++i) runtime.Step(kFrameTime);
    }
};

RoutineScene* scene = nullptr;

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

BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdFunctionStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const auto data = std::filesystem::temp_directory_path() / "lumipage-bench-routine";
    auto owned = std::make_unique<RoutineScene>(data);
    scene = owned.get();
    lp::bench::ResultsReporter results;
    benchmark::RunSpecifiedBenchmarks(&results);
    if (const auto *r = results.Find("BM_RoutineResume"), *f = results.Find("BM_StdFunctionStep"); r && f) {
        const double routineNs = r->time * 1000.0 / kRoutines, plainNs = f->time * 1000.0 / kRoutines;
        std::printf("\n%d routines waiting one frame: %.2f ns per resume, std::function step %.2f ns -> ratio %.2f"
                    " (goal <= 3)\nallocations per resume: %.4f (goal 0)\n",
                    kRoutines, routineNs, plainNs, routineNs / plainNs, r->counters.at("allocs/resume"));
    }
    scene = nullptr;
    owned.reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    benchmark::Shutdown();
    return 0;
}

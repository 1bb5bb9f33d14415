// Per-frame dispatch: 10,000 objects with one trivial Update each, stepped by the runtime, against
// a hand-written loop of virtual calls over the same components. Also counts the heap
// allocations a steady-state frame makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "allocation_counter.h"
#include "bench_main.h"

namespace {

constexpr int kObjects = 10000;
constexpr double kFrameTime = 1.0 / 60.0;

class Tick : public lp::Component {
public:
    void Update() override { ++count; }
    int64_t count = 0;
};

// The scene both loops walk, made once for the whole run (one runtime per process).
struct DispatchScene {
    lp::Runtime runtime;
    std::vector<lp::Component*> components;

    explicit DispatchScene(const std::filesystem::path& dataPath)
        : runtime(lp::RuntimeOptions{{}, dataPath}) {
        components.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
            components.push_back(runtime.CreateGameObject("Tick " + std::to_string(i))->AddComponent<Tick>());
        // Past the first frames, so every Start has run and the lists are settled.
        for (int i = 0; i < 3; ++i) runtime.Step(kFrameTime);
    }
};

DispatchScene* scene = nullptr;

void ReportPerComponent(benchmark::State& state, size_t allocations) {
    state.counters["per_component"] =
        benchmark::Counter(kObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_RuntimeStep(benchmark::State& state) {
    lp::Runtime& runtime = scene->runtime;
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) runtime.Step(kFrameTime);
    ReportPerComponent(state, lp::bench::allocationCount - before);
}

void BM_HandWrittenLoop(benchmark::State& state) {
    const std::vector<lp::Component*>& components = scene->components;
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) {
        for (lp::Component* c : components) c->Update();
        benchmark::ClobberMemory();
    }
    ReportPerComponent(state, lp::bench::allocationCount - before);
}

BENCHMARK(BM_RuntimeStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMicrosecond);

// One line comparing the two loops, and the allocation count.
void PrintSummary(const lp::bench::ResultsReporter& results) {
    const auto* step = results.Find("BM_RuntimeStep");
    const auto* loop = results.Find("BM_HandWrittenLoop");
    if (!step || !loop) return;
    const double stepNs = step->time * 1000.0 / kObjects, loopNs = loop->time * 1000.0 / kObjects;  // µs per frame
    std::printf("\ndispatch over %d components: runtime.Step %.2f ns/component/frame, hand-written loop %.2f ns"
                " -> ratio %.2f (goal <= 1.3)\n",
                kObjects, stepNs, loopNs, stepNs / loopNs);
    std::printf("allocations per steady-state frame: %.3f (goal 0)\n", step->counters.at("allocs/frame"));
}

}  // namespace

int main(int argc, char** argv) {
    return lp::bench::Main(argc, argv, "dispatch", scene, PrintSummary);
}

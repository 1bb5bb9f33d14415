// Per-frame dispatch: 10,000 objects with one trivial Update each, stepped by the runtime, against
// a hand-written loop of virtual calls over the same components. Also counts the heap
// allocations a steady-state frame makes. Events: the cost of a raise over 1, 16 and 256
// handlers, and the allocations of raising and of subscribing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/event.h"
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

constexpr int kHandlerCounts[] = {1, 16, 256};

std::string EventName(const char* what, int handlers) { return std::string(what) + "/" + std::to_string(handlers); }

double PerIteration(benchmark::State& state, size_t count) {
    return static_cast<double>(count) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Handlers that do as little as the hand-written loop's Update, so the raise itself is measured.
void SubscribeCounters(lp::Event<int>& event, int handlers, int64_t& total) {
    for (int i = 0; i < handlers; ++i) event.Subscribe([&total](int v) { total += v; });
}

void EventRaise(benchmark::State& state, int handlers) {
    lp::Event<int> event;
    int64_t total = 0;
    SubscribeCounters(event, handlers, total);
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) {
        event.Raise(1);
        benchmark::DoNotOptimize(total);
    }
    state.counters["per_handler"] =
        benchmark::Counter(handlers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs/raise"] = PerIteration(state, lp::bench::allocationCount - before);
}

// A component coming and going beside the others: one subscribe and its unsubscribe.
void EventSubscribe(benchmark::State& state, int handlers) {
    lp::Event<int> event;
    int64_t total = 0;
    SubscribeCounters(event, handlers, total);
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) event.Unsubscribe(event.Subscribe([&total](int v) { total += v; }));
    state.counters["allocs/subscribe"] = PerIteration(state, lp::bench::allocationCount - before);
}

void RegisterEventBenchmarks() {
    for (int handlers : kHandlerCounts)
        benchmark::RegisterBenchmark(EventName("BM_EventRaise", handlers).c_str(), EventRaise, handlers);
    for (int handlers : kHandlerCounts)
        benchmark::RegisterBenchmark(EventName("BM_EventSubscribe", handlers).c_str(), EventSubscribe, handlers);
}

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

void PrintEventSummary(const lp::bench::ResultsReporter& results) {
    for (int handlers : kHandlerCounts) {
        const auto* raise = results.Find(EventName("BM_EventRaise", handlers));
        const auto* subscribe = results.Find(EventName("BM_EventSubscribe", handlers));
        if (!raise || !subscribe) continue;
        std::printf("event with %3d handlers: %.1f ns per raise (%.2f ns per handler), %.3f allocations per raise,"
                    " %.3f per subscribe (goal 0)\n",
                    handlers, raise->time, raise->time / handlers, raise->counters.at("allocs/raise"),
                    subscribe->counters.at("allocs/subscribe"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterEventBenchmarks();
    return lp::bench::Main(argc, argv, "dispatch", scene, [](const lp::bench::ResultsReporter& results) {
        PrintSummary(results);
        PrintEventSummary(results);
    });
}

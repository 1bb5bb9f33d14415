// Tween engine: 10,000 simultaneous float tweens with a per-step callback, advanced by real frames,
// against a hand-written loop that eases the same values over a plain array and calls the same
// callbacks. Also counts heap allocations per tween start + completion in steady state (this
// file replaces the global operator new).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/tween/inline_function.h"
#include "platform/tween/tweens.h"
#include "results_reporter.h"

namespace {

size_t allocationCount = 0;

void* CountedAlloc(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    ++allocationCount;
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t align) { return CountedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return CountedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr int kTweens = 10000;
constexpr int kBatch = 1000;  // tweens started and completed per iteration of the allocation check
constexpr double kFrameTime = 1.0 / 60.0;
constexpr lp::Ease kEase = lp::Ease::InOutSine;

float Duration(int i) { return 0.5f + 0.0001f * static_cast<float>(i); }  // staggered turn-rounds

// The scene both loops work on: one owner object per tween, made once for the whole run.
struct TweenScene {
    lp::Runtime runtime;
    std::vector<float> outputs = std::vector<float>(kTweens);

    explicit TweenScene(const std::filesystem::path& dataPath) : runtime(lp::RuntimeOptions{{}, dataPath}) {
        lp::Tweens& tweens = lp::Tweens::Get();
        for (int i = 0; i < kTweens; ++i) {
            lp::GameObject* owner = runtime.CreateGameObject("Owner " + std::to_string(i));
            tweens.Value(owner, 0.f, 1.f, Duration(i))
                .SetEase(kEase)
                .SetLoopPingPong()
                .SetOnUpdate([slot = &outputs[static_cast<size_t>(i)]](float v) { *slot = v; });
        }
        for (int i = 0; i < 3; ++i) runtime.Step(kFrameTime);
    }
};

TweenScene* scene = nullptr;

void ReportPer(benchmark::State& state, int perIteration, size_t allocations, const char* allocationsName) {
    state.counters["per_tween"] =
        benchmark::Counter(perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters[allocationsName] = static_cast<double>(allocations) /
                                      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_TweenFrame(benchmark::State& state) {
    lp::Runtime& runtime = scene->runtime;
    const size_t before = allocationCount;
    for (auto _ : state) runtime.Step(kFrameTime);
    ReportPer(state, kTweens, allocationCount - before, "allocs/frame");
}

// The same work with none of the engine's bookkeeping: time, turn-round, ease, callback.
void BM_HandWrittenLoop(benchmark::State& state) {
    struct PlainTween {
        float elapsed = 0.f, duration = 1.f, from = 0.f, to = 1.f;
        bool reversed = false;
        lp::InlineFunction<void(float), 48> onUpdate;
    };
    std::vector<PlainTween> plain(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        plain[static_cast<size_t>(i)].duration = Duration(i);
        plain[static_cast<size_t>(i)].onUpdate = [slot = &scene->outputs[static_cast<size_t>(i)]](float v) { *slot = v; };
    }
    const float dt = static_cast<float>(kFrameTime);
    const size_t before = allocationCount;
    for (auto _ : state) {
        for (PlainTween& p : plain) {
            p.elapsed += dt;
            if (p.elapsed >= p.duration) {
                p.elapsed -= p.duration;
                p.reversed = !p.reversed;
            }
            const float t = p.elapsed / p.duration;
            p.onUpdate(p.from + (p.to - p.from) * lp::Evaluate(kEase, p.reversed ? 1.f - t : t));
        }
        benchmark::ClobberMemory();
    }
    ReportPer(state, kTweens, allocationCount - before, "allocs/frame");
}

// Starts kBatch one-frame tweens with both callbacks, then steps the frame that completes them.
void BM_StartAndComplete(benchmark::State& state) {
    lp::Runtime runtime(lp::RuntimeOptions{{}, std::filesystem::temp_directory_path() / "lumipage-bench-tween"});
    lp::Tweens& tweens = lp::Tweens::Get();
    lp::GameObject* owner = runtime.CreateGameObject("Owner");
    float sink = 0.f;
    int completed = 0;
    auto round = [&] {
        for (int i = 0; i < kBatch; ++i)
            tweens.Value(owner, 0.f, 1.f, 0.01f)
                .SetEase(lp::Ease::OutBack)
                .SetOnUpdate([&sink](float v) { sink += v; })
                .SetOnComplete([&completed] { ++completed; });
        runtime.Step(kFrameTime);
    };
    for (int i = 0; i < 3; ++i) round();  // warm-up: the pools reach their size
    const size_t before = allocationCount;
    for (auto _ : state) round();
    ReportPer(state, kBatch, allocationCount - before, "allocs/batch");
    state.counters["allocs/tween"] = state.counters["allocs/batch"] / kBatch;
    benchmark::DoNotOptimize(sink);
    if (completed != kBatch * (3 + static_cast<int>(state.iterations()))) state.SkipWithError("tweens did not complete");
}

BENCHMARK(BM_TweenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartAndComplete)->Unit(benchmark::kMicrosecond);

void PrintSummary(const lp::bench::ResultsReporter& results) {
    const auto* frame = results.Find("BM_TweenFrame");
    const auto* loop = results.Find("BM_HandWrittenLoop");
    if (frame && loop) {
        const double frameNs = frame->time * 1000.0 / kTweens, loopNs = loop->time * 1000.0 / kTweens;  // µs per frame
        std::printf("\n%d float tweens with a callback: runtime.Step %.2f ns/tween/frame, hand-written loop %.2f ns"
                    " -> ratio %.2f (goal <= 1.5)\n",
                    kTweens, frameNs, loopNs, frameNs / loopNs);
        std::printf("allocations per steady-state frame: %.3f (goal 0)\n", frame->counters.at("allocs/frame"));
    }
    if (const auto* starts = results.Find("BM_StartAndComplete"))
        std::printf("start + complete: %.1f ns/tween, allocations per tween %.4f (goal 0)\n",
                    starts->time * 1000.0 / kBatch, starts->counters.at("allocs/tween"));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::filesystem::path dataPath = std::filesystem::temp_directory_path() / "lumipage-bench-tween";
    auto owned = std::make_unique<TweenScene>(dataPath);
    scene = owned.get();
    lp::bench::ResultsReporter results;
    benchmark::RunSpecifiedBenchmarks(&results);
    PrintSummary(results);
    scene = nullptr;
    owned.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataPath, ec);
    benchmark::Shutdown();
    return 0;
}

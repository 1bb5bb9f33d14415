// Tween engine: 10,000 simultaneous float tweens with a per-step callback, advanced by real frames,
// against a hand-written loop that eases the same values over a plain array and calls the same
// callbacks, for a few curves. Also counts heap allocations per tween start + completion in steady
// state. The machine's load moves both loops, so
// compare medians: --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/inline_function.h"
#include "platform/engine/runtime.h"
#include "platform/tween/tweens.h"
#include "allocation_counter.h"
#include "bench_main.h"


namespace {

constexpr int kTweens = 10000;
constexpr int kBatch = 1000;  // tweens started and completed per iteration of the allocation check
constexpr double kFrameTime = 1.0 / 60.0;
// A cheap, a typical and two dearer curves: the cheaper the curve, the more the bookkeeping shows.
constexpr lp::Ease kEases[] = {lp::Ease::Linear, lp::Ease::OutQuad, lp::Ease::OutBounce, lp::Ease::InOutSine};

float Duration(int i) { return 0.5f + 0.0001f * static_cast<float>(i); }  // staggered turn-rounds

// The scene both loops work on: one owner object per endless ping-pong tween, made once.
struct TweenScene {
    lp::Runtime runtime;
    std::vector<float> outputs = std::vector<float>(kTweens);
    std::vector<lp::Tween> handles;

    explicit TweenScene(const std::filesystem::path& dataPath) : runtime(lp::RuntimeOptions{{}, dataPath}) {
        lp::Tweens& tweens = lp::Tweens::Get();
        for (int i = 0; i < kTweens; ++i) {
            lp::GameObject* owner = runtime.CreateGameObject("Owner " + std::to_string(i));
            handles.push_back(tweens.Value(owner, 0.f, 1.f, Duration(i))
                                  .SetLoopPingPong()
                                  .SetOnUpdate([slot = &outputs[static_cast<size_t>(i)]](float v) { *slot = v; }));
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

void TweenFrame(benchmark::State& state, lp::Ease ease) {
    for (lp::Tween& handle : scene->handles) handle.SetEase(ease);
    lp::Runtime& runtime = scene->runtime;
    runtime.Step(kFrameTime);
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) runtime.Step(kFrameTime);
    ReportPer(state, kTweens, lp::bench::allocationCount - before, "allocs/frame");
}

// The same work with none of the engine's bookkeeping: time, turn-round, ease, callback.
void HandWrittenLoop(benchmark::State& state, lp::Ease ease) {
    struct PlainTween {
        float elapsed = 0.f, duration = 1.f, from = 0.f, to = 1.f;
        bool reversed = false;
        lp::InlineFunction<void(float), 48> onUpdate;
    };
    std::vector<PlainTween> plain(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        PlainTween& p = plain[static_cast<size_t>(i)];
        p.duration = Duration(i);
        p.onUpdate = [slot = &scene->outputs[static_cast<size_t>(i)]](float v) { *slot = v; };
    }
    const float dt = static_cast<float>(kFrameTime);
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) {
        for (PlainTween& p : plain) {
            p.elapsed += dt;
            if (p.elapsed >= p.duration) {
                p.elapsed -= p.duration;
                p.reversed = !p.reversed;
            }
            const float t = p.elapsed / p.duration;
            p.onUpdate(p.from + (p.to - p.from) * lp::Evaluate(ease, p.reversed ? 1.f - t : t));
        }
        benchmark::ClobberMemory();
    }
    ReportPer(state, kTweens, lp::bench::allocationCount - before, "allocs/frame");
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
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) round();
    ReportPer(state, kBatch, lp::bench::allocationCount - before, "allocs/batch");
    state.counters["allocs/tween"] = state.counters["allocs/batch"] / kBatch;
    benchmark::DoNotOptimize(sink);
    if (completed != kBatch * (3 + static_cast<int>(state.iterations()))) state.SkipWithError("tweens did not complete");
}

std::string Name(const char* what, lp::Ease ease) { return std::string(what) + "/" + std::string(lp::EaseName(ease)); }

void Register() {
    for (lp::Ease ease : kEases) {
        benchmark::RegisterBenchmark(Name("BM_TweenFrame", ease).c_str(), TweenFrame, ease)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("BM_HandWrittenLoop", ease).c_str(), HandWrittenLoop, ease)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_StartAndComplete", BM_StartAndComplete)->Unit(benchmark::kMicrosecond);
}
[[maybe_unused]] const bool registered = (Register(), true);  // one per curve, before main runs them

// One line per curve comparing the two loops, and the allocation counts.
void PrintSummary(const lp::bench::ResultsReporter& results) {
    std::printf("\n%d float tweens with a per-step callback, ns per tween per frame (goal: ratio <= 1.5)\n", kTweens);
    for (lp::Ease ease : kEases) {
        const auto* frame = results.Find(Name("BM_TweenFrame", ease));
        const auto* loop = results.Find(Name("BM_HandWrittenLoop", ease));
        if (!frame || !loop) continue;
        const double frameNs = frame->time * 1000.0 / kTweens, loopNs = loop->time * 1000.0 / kTweens;  // µs per frame
        std::printf("  %-16s runtime.Step %6.2f  hand-written loop %6.2f  ratio %.2f  allocations/frame %.3f\n",
                    std::string(lp::EaseName(ease)).c_str(), frameNs, loopNs, frameNs / loopNs,
                    frame->counters.at("allocs/frame"));
    }
    if (const auto* starts = results.Find("BM_StartAndComplete"))
        std::printf("start + complete: %.1f ns/tween, allocations per tween %.4f (goal 0)\n",
                    starts->time * 1000.0 / kBatch, starts->counters.at("allocs/tween"));
}

}  // namespace

int main(int argc, char** argv) {
    return lp::bench::Main(argc, argv, "tween", scene, PrintSummary);
}

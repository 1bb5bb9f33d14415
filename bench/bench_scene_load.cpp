// Scene loading: a generated scene of 1,000 objects with three components each, parsed,
// instantiated and attached to the active scene; destroyed again between iterations.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_loader.h"
#include "results_reporter.h"

namespace {

constexpr int kGroups = 100;
constexpr int kChildrenPerGroup = 9;
constexpr int kObjects = kGroups * (1 + kChildrenPerGroup);
constexpr double kFrameTime = 1.0 / 60.0;

// Three components an object of a page typically carries: something to press, something to
// type into, something to hit. Settings are written out so their readers run too.
std::string ComponentsOf(int group, int index) {
    std::string self = "Group " + std::to_string(group);
    if (index > 0) self += "/Item " + std::to_string(index);
    std::string out = R"([ { "type": "Button", "interactable": true, "onClick": [ { "target": ")" + self +
                      R"(", "component": "GameObject", "operation": "SetActive", "arg": true } ] },)";
    out += R"( { "type": "InputField", "text": "item )" + std::to_string(index) + R"(", "isPassword": false },)";
    if (index % 2 == 0)
        out += R"( { "type": "BoxCollider", "size": [1, 2, 0.5], "center": [0, 0.5, 0] } ])";
    else
        out += R"( { "type": "SphereCollider", "radius": 0.75 } ])";
    return out;
}

std::string TransformOf(int i) {
    return R"({ "position": [)" + std::to_string(i % 17) + ", " + std::to_string(i % 5) + R"(, 2], "euler": [0, )" +
           std::to_string(i % 360) + R"(, 0], "scale": [1, 1, 1] })";
}

// 100 roots of 10 objects (the root and nine children); every object has three components.
std::string GenerateScene() {
    std::string text = "{ \"name\": \"Bench\",\n  \"objects\": [\n";
    for (int g = 0; g < kGroups; ++g) {
        text += "    { \"name\": \"Group " + std::to_string(g) + "\", \"layer\": 5, \"transform\": " + TransformOf(g) +
                ",\n      \"components\": " + ComponentsOf(g, 0) + ",\n      \"children\": [\n";
        for (int c = 1; c <= kChildrenPerGroup; ++c) {
            text += "        { \"name\": \"Item " + std::to_string(c) + "\", \"tag\": \"item\", \"transform\": " +
                    TransformOf(g * 10 + c) + ", \"components\": " + ComponentsOf(g, c) + " }";
            text += c < kChildrenPerGroup ? ",\n" : "\n";
        }
        text += g + 1 < kGroups ? "      ] },\n" : "      ] }\n";
    }
    return text + "  ] }\n";
}

struct LoadBench {
    std::filesystem::path dataPath = std::filesystem::temp_directory_path() / "lumipage-bench-scene-load";
    lp::Runtime runtime{lp::RuntimeOptions{{}, dataPath}};
    std::string text = GenerateScene();

    ~LoadBench() {
        std::error_code ec;
        std::filesystem::remove_all(dataPath, ec);
    }

    std::vector<lp::GameObject*> Instantiate() {
        return lp::InstantiateScene(runtime, lp::ParseSceneText(text, "Bench.json"), runtime.assets());
    }
    // Leaves the runtime as it found it: no objects, lists compacted.
    void Clear() {
        lp::Scene& scene = runtime.scenes().activeScene();
        while (!scene.roots.empty()) runtime.DestroyImmediate(scene.roots.back()->gameObject());
        runtime.Step(kFrameTime);
    }
};

LoadBench* bench = nullptr;

void ReportObjects(benchmark::State& state) {
    state.counters["objects/s"] =
        benchmark::Counter(kObjects, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(lp::ParseSceneText(bench->text, "Bench.json"));
    ReportObjects(state);
}

// The whole load: text to active objects (Awake and OnEnable included).
void BM_ParseInstantiateAttach(benchmark::State& state) {
    lp::Scene& scene = bench->runtime.scenes().activeScene();
    for (auto _ : state) {
        const std::vector<lp::GameObject*> roots = bench->Instantiate();
        bench->runtime.AttachToScene(roots, scene);
        state.PauseTiming();
        bench->Clear();
        state.ResumeTiming();
    }
    ReportObjects(state);
}

// Destroying a loaded scene that has run a frame (the ordinary scene change).
void BM_DestroyStarted(benchmark::State& state) {
    lp::Scene& scene = bench->runtime.scenes().activeScene();
    for (auto _ : state) {
        state.PauseTiming();
        bench->runtime.AttachToScene(bench->Instantiate(), scene);
        bench->runtime.Step(kFrameTime);
        state.ResumeTiming();
        while (!scene.roots.empty()) bench->runtime.DestroyImmediate(scene.roots.back()->gameObject());
        state.PauseTiming();
        bench->Clear();
        state.ResumeTiming();
    }
    ReportObjects(state);
}

// Freeing staged objects that never joined a scene (what a failed load does).
void BM_DiscardStaged(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<lp::GameObject*> roots = bench->Instantiate();
        state.ResumeTiming();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) bench->runtime.DiscardStaged(*it);
        state.PauseTiming();
        bench->Clear();
        state.ResumeTiming();
    }
    ReportObjects(state);
}

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseInstantiateAttach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyStarted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscardStaged)->Unit(benchmark::kMillisecond);

// The load figures in one place.
void PrintSummary(const lp::bench::ResultsReporter& results) {
    const auto* load = results.Find("BM_ParseInstantiateAttach");
    if (!load) return;
    std::printf("\nscene load (%d objects, %d components): %.2f ms per load, %.0f objects/s", kObjects, kObjects * 3,
                load->time, kObjects / (load->time / 1000.0));  // the time unit is ms
    if (const auto* parse = results.Find("BM_Parse"))
        std::printf("; JSON parsing alone %.2f ms (%.0f%% of the load)", parse->time, 100.0 * parse->time / load->time);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const char* type : {"Button", "InputField", "BoxCollider", "SphereCollider"})
        if (!lp::Registry::Get().Find(type)) {
            std::fprintf(stderr, "bench_scene_load: component type %s is not registered\n", type);
            return 1;
        }
    auto owned = std::make_unique<LoadBench>();
    bench = owned.get();
    std::printf("scene: %d objects, %d components, %zu bytes of JSON\n", kObjects, kObjects * 3, bench->text.size());
    lp::bench::ResultsReporter results;
    benchmark::RunSpecifiedBenchmarks(&results);
    PrintSummary(results);
    bench = nullptr;
    owned.reset();
    benchmark::Shutdown();
    return 0;
}

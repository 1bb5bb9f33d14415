// Starting 100 audio items in one frame: the 100 Play calls and the frame that follows, on the
// SDL output (dummy driver unless SDL_AUDIODRIVER says otherwise) and on the null output (the
// manager and mixer alone). Goal: well under one 60 fps frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bench_media.h"
#include "platform/engine/codec.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"
#include "platform/media/audio_system.h"
#include "results_reporter.h"

namespace {

// Times a burst of Play calls together with the Step that follows them. An AudioScene writes ten
// tone files and an audio.json into a temporary folder, loads them through a runtime and plays one
// unmeasured round. StartItems repeats the burst and stops the items between rounds with the clock
// paused, so a round does not begin with the last one's items still playing. main finds the two
// results by benchmark name and prints them, and takes the output's name from backendName.
constexpr double kFrameTime = 1.0 / 60.0;
constexpr int kItems = 100;
// Ten items share a clip: Item3, Item13 and so on up to Item93 play tone3.wav.
constexpr int kClips = 10;

// `manager` is a plain pointer to a component made through the runtime, so it must not be used
// once `runtime` is reset.
struct AudioScene {
    std::filesystem::path root;
    std::unique_ptr<lp::Runtime> runtime;
    lp::AudioManager* manager = nullptr;
    std::vector<std::string> names;

    AudioScene(std::filesystem::path folder, bool silent) : root(std::move(folder)) {
        std::filesystem::create_directories(root / "audio");
        lp::Json items = lp::Json::array();
        for (int c = 0; c < kClips; ++c)
            lp::bench::WriteTone(root / ("audio/tone" + std::to_string(c) + ".wav"), 0.5, 220.0 + 55.0 * c);
        for (int i = 0; i < kItems; ++i) {
            names.push_back("Item" + std::to_string(i));
            items.push_back({{"name", names.back()},
                             {"clip", {{"asset", "audio/tone" + std::to_string(i % kClips) + ".wav"}}},
                             {"volume", 0.5},
                             {"spatial", i % 4 == 0}});
        }
        // The stream is a temporary: it closes at the end of this statement, so the file is
        // complete before LoadAudioData reads it.
        std::ofstream(root / "audio.json") << lp::Json{{"items", items}}.dump();
        runtime = std::make_unique<lp::Runtime>(lp::RuntimeOptions{root, root / "data"});
        // Swapped before the manager exists, so the warm-up round already runs on the output that
        // is measured.
        if (silent) lp::AudioSystem::Get().UseBackend(std::make_unique<lp::NullAudioBackend>());
        manager = runtime->CreateGameObject("Audio")->AddComponent<lp::AudioManager>();
        manager->LoadAudioData("audio.json");
        StartAll();  // channels and voice slots grown once, before measuring
        manager->StopAll();
        runtime->Step(kFrameTime);
    }
    ~AudioScene() {
        // The runtime goes before the folder it was given; the error_code overload keeps a failed
        // removal from throwing out of the destructor.
        runtime.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void StartAll() {
        for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(manager->Play(names[static_cast<size_t>(i)]));
    }
};

void StartItems(benchmark::State& state, AudioScene& scene) {
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = lp::bench::allocationCount;
        scene.StartAll();
        scene.runtime->Step(kFrameTime);
        allocations += lp::bench::allocationCount - before;
        state.PauseTiming();
        // Outside both the timing and the allocation count, which cover the Play calls and the
        // Step alone.
        scene.manager->StopAll();
        state.ResumeTiming();
    }
    // Per item, not per round: 250 allocations over 5 rounds give 250 / (5 * 100) = 0.5.
    state.counters["allocs/start"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1) * kItems);
}

// A copy, because main prints it after the scene has been destroyed.
std::string backendName;

void BM_Start100ItemsSdl(benchmark::State& state) {
    AudioScene scene(std::filesystem::temp_directory_path() / "lumipage-bench-audio-sdl", false);
    backendName = lp::AudioSystem::Get().backendName();
    StartItems(state, scene);
}

void BM_Start100ItemsNullOutput(benchmark::State& state) {
    AudioScene scene(std::filesystem::temp_directory_path() / "lumipage-bench-audio-null", true);
    StartItems(state, scene);
}

BENCHMARK(BM_Start100ItemsSdl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start100ItemsNullOutput)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    lp::bench::ResultsReporter results;
    benchmark::RunSpecifiedBenchmarks(&results);
    if (const auto* sdl = results.Find("BM_Start100ItemsSdl"))
        std::printf("\n%d items started in one frame on %s: %.3f ms (goal: under 16.7 ms); allocations per start: %.2f\n",
                    kItems, backendName.c_str(), sdl->time, sdl->counters.at("allocs/start"));
    if (const auto* null = results.Find("BM_Start100ItemsNullOutput"))
        std::printf("the same without an output (manager and mixer alone): %.3f ms\n", null->time);
    benchmark::Shutdown();
    return 0;
}

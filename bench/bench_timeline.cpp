// One director playing a looping timeline of 200 clips — 100 signals and 100 animation clips
// (position, euler, scale and a float setting on five objects) — advanced frame by frame: the
// director's own advance and a whole runtime frame. Also counts allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/timeline/director_registry.h"
#include "platform/timeline/playable_director.h"
#include "platform/timeline/timeline_reader.h"
#include "bench_main.h"

namespace {

constexpr double kFrameTime = 1.0 / 60.0;
constexpr int kSignals = 100;
constexpr int kMovers = 5;
constexpr int kClipsPerChannel = 5;  // four channels a mover: 5 * 4 * 5 = 100 animation clips
constexpr double kDuration = 10.0;

// Serves both kinds of track: the animation clips drive level on the movers, and the signals call
// Hit on the cue object.
class BenchCue : public lp::Component {
public:
    float level = 0.f;
    int64_t hits = 0;
    void Hit() { ++hits; }
};

// Initialised before main, so the type is registered by the time a timeline is read. The strings
// must match the component, field and operation names written into the JSON below, since the
// timeline refers to them by text.
[[maybe_unused]] const auto registration =
    lp::Register<BenchCue>("BenchCue").Field("level", &BenchCue::level).Op("Hit", &BenchCue::Hit);

lp::Json AnimationTrack(int mover) {
    lp::Json clips = lp::Json::array();
    for (const char* property : {"position", "euler", "scale", "field"})
        for (int c = 0; c < kClipsPerChannel; ++c) {
            // Each clip gets a slot of 10 / 5 = 2 seconds. Clip 1 starts at 2 and has keys at 2, 3
            // and 4 with values 1, 2 and 3, so its last key falls where clip 2 starts, and clip 4
            // ends exactly at the duration.
            const double start = c * (kDuration / kClipsPerChannel);
            lp::Json keys = lp::Json::array();
            for (int k = 0; k < 3; ++k) {
                const double value = k + c;
                // The float field takes a single number; the three transform properties take a
                // triple such as [2, -2, 2].
                const lp::Json v = std::string(property) == "field" ? lp::Json(value) : lp::Json::array({value, -value, value});
                keys.push_back({{"time", start + k}, {"value", v}});
            }
            lp::Json clip{{"property", property}, {"keys", keys}};
            if (std::string(property) == "field") clip.update({{"component", "BenchCue"}, {"field", "level"}});
            clips.push_back(clip);
        }
    return {{"type", "animation"}, {"target", "Mover" + std::to_string(mover)}, {"clips", clips}};
}

std::string TimelineText() {
    lp::Json signals = lp::Json::array();
    // Signals are 10 / 100 = 0.1 seconds apart, from 0 to 9.9, so they are spread evenly over a
    // pass and none sits on the loop point.
    for (int i = 0; i < kSignals; ++i)
        signals.push_back({{"time", i * (kDuration / kSignals)}, {"component", "BenchCue"}, {"operation", "Hit"}});
    lp::Json tracks = lp::Json::array({{{"type", "signal"}, {"target", "Cue"}, {"clips", signals}}});
    for (int m = 0; m < kMovers; ++m) tracks.push_back(AnimationTrack(m));
    return lp::Json{{"duration", kDuration}, {"wrapMode", "loop"}, {"tracks", tracks}}.dump();
}

struct TimelineScene {
    lp::Runtime runtime;
    lp::PlayableDirector* director = nullptr;
    BenchCue* cue = nullptr;

    // The object names are the link to the timeline: Cue and Mover0 to Mover4 must equal the
    // targets in the tracks. Every child carries a BenchCue, the movers for its level and the cue
    // for its hits.
    explicit TimelineScene(const std::filesystem::path& data) : runtime(lp::RuntimeOptions{{}, data}) {
        lp::GameObject* stage = runtime.CreateGameObject("Stage");
        auto child = [&](const std::string& name) {
            lp::GameObject* go = runtime.CreateGameObject(name);
            go->transform()->SetParent(stage->transform(), false);
            return go->AddComponent<BenchCue>();
        };
        cue = child("Cue");
        for (int m = 0; m < kMovers; ++m) child("Mover" + std::to_string(m));
        director = stage->AddComponent<lp::PlayableDirector>();
        director->SetPlayableAsset(lp::ReadTimeline(TimelineText(), "bench.timeline.json", nullptr));
        // The warm-up that follows runs 700 frames of 1/60 s, about 11.7 s, so the 10 s timeline
        // has wrapped once before anything is timed.
        director->Play();
        // Past the first frames and one whole pass, so every path has run once.
        for (int i = 0; i < 700; ++i) runtime.Step(kFrameTime);
    }
};

TimelineScene* scene = nullptr;

void Report(benchmark::State& state, size_t allocations) {
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The phase-8 walk alone: what one director costs a frame.
void BM_DirectorAdvance(benchmark::State& state) {
    // The registry is global, so this benchmark never names the scene, yet it has work to do only
    // because the scene's director is already playing.
    lp::DirectorRegistry& registry = lp::DirectorRegistry::Get();
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) {
        registry.AdvanceAll(kFrameTime);
        benchmark::ClobberMemory();
    }
    Report(state, lp::bench::allocationCount - before);
}

// A whole frame of a runtime whose only work is the director.
void BM_RuntimeFrame(benchmark::State& state) {
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) scene->runtime.Step(kFrameTime);
    Report(state, lp::bench::allocationCount - before);
}

BENCHMARK(BM_DirectorAdvance);
BENCHMARK(BM_RuntimeFrame);

void PrintSummary(const lp::bench::ResultsReporter& results) {
    // No unit is set on these benchmarks, so time is in the library's default, nanoseconds. The
    // clip count is 100 + 5 * 4 * 5 = 200. hits has been counting since the scene was built, so it
    // includes the warm-up and both benchmarks.
    if (const auto *a = results.Find("BM_DirectorAdvance"), *f = results.Find("BM_RuntimeFrame"); a && f)
        std::printf("\none director, %d-clip looping timeline: %.0f ns per director per frame (whole frame %.0f ns)\n"
                    "allocations per frame: %.4f (goal 0); signals fired: %lld\n",
                    kSignals + kMovers * 4 * kClipsPerChannel, a->time, f->time, a->counters.at("allocs/frame"),
                    static_cast<long long>(scene->cue->hits));
}

}  // namespace

int main(int argc, char** argv) {
    return lp::bench::Main(argc, argv, "timeline", scene, PrintSummary);
}

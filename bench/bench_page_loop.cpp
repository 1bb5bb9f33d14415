// The page loop while one page stays tracked and the gaze rests on one of its items: the tracker
// routing, the gaze ray and the reticle, per frame, and the heap allocations they make. Both the
// three components on their own and the whole runtime frame around them. Then the whole frame of
// a page with ten items of every media kind (media_page_scene.h): idle, then with one item busy,
// kind by kind (a click resets the page's other experiences, so one is busy at a time). Its video
// decodes on its own threads beside the frame: the figures are the main thread's wall time per
// frame and the allocations the main thread makes, those of the whole process beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ar/experience_control.h"
#include "app/ar/experiences/button_experience.h"
#include "app/ar/extended_trackable_event_handler.h"
#include "app/ar/image_target_manager.h"
#include "app/vr/gaze_raycast.h"
#include "app/vr/gaze_reticle.h"
#include "app/interaction/interactive_button.h"
#include "platform/ar/scripted_tracker.h"
#include "platform/engine/physics/collider.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/image.h"
#include "allocation_counter.h"
#include "bench_main.h"
#include "media_page_scene.h"

namespace {

constexpr double kFrameTime = 1.0 / 60.0;

struct PageLoopScene {
    lp::Runtime runtime;
    lp::ImageTargetManager* manager = nullptr;
    lp::GazeRaycast* gaze = nullptr;
    lp::InteractiveButton* button = nullptr;

    explicit PageLoopScene(const std::filesystem::path& dataPath) : runtime(lp::RuntimeOptions{{}, dataPath}) {
        using namespace lp;
        auto& tracker = ar::ScriptedTracker::Install();

        GameObject* reticleObject = runtime.CreateGameObject("Reticle");
        GameObject* dot = runtime.CreateGameObject("Dot");
        dot->transform()->SetParent(reticleObject->transform());
        auto* ring = dot->AddComponent<Image>();
        auto* reticle = reticleObject->AddComponent<GazeReticle>();
        reticle->reticle = dot;
        reticle->selectionIndicator = ring;
        reticle->timeToComplete = 0.5f;

        GameObject* page = runtime.CreateGameObject("Page");
        auto* target = page->AddComponent<ExtendedTrackableEventHandler>();
        target->targetName = "page-1";
        GameObject* item = runtime.CreateGameObject("Button");
        item->transform()->SetParent(page->transform());
        item->transform()->localPosition = {0.1f, 0.f, 0.f};
        auto* box = item->AddComponent<BoxCollider>();
        box->size = {0.08f, 0.02f, 0.08f};
        button = item->AddComponent<InteractiveButton>();
        auto* control = page->AddComponent<ExperienceControl>();
        control->usesReticle = true;
        page->AddComponent<ButtonExperience>()->enableOnIntroComplete = true;

        GameObject* cameraObject = runtime.CreateGameObject("ARCamera");
        cameraObject->tag = Camera::kMainCameraTag;
        cameraObject->AddComponent<Camera>();
        manager = cameraObject->AddComponent<ImageTargetManager>();
        manager->experiences = {control};
        gaze = cameraObject->AddComponent<GazeRaycast>();
        gaze->cameraTransform = cameraObject->transform();
        gaze->reticle = reticle;
        gaze->dist = 5.f;

        // The page found, its (intro-less) experiences turned on by the button's own page, the
        // camera over the button: hovered, filled, clicked, and hovered on while it plays.
        tracker.Track("page-1", ar::ScriptedTracker::HeadOn({0.1f, 0.f, 0.f}, 0.3f));
        for (int i = 0; i < 3; ++i) runtime.Step(kFrameTime);
        control->pageExperienceCollection()->TurnOnExperiences();
        for (int i = 0; i < 60; ++i) runtime.Step(kFrameTime);
        if (!button->buttonPlaying()) std::fprintf(stderr, "bench_page_loop: the button was not clicked\n");
    }
};

// One runtime at a time: the media page replaces the one-button page when it is first needed.
struct Scenes {
    std::filesystem::path data;
    std::unique_ptr<PageLoopScene> onePage;
    std::unique_ptr<lp::bench::MediaPageScene> mediaPage;
    bool buttonClicked = false;

    explicit Scenes(const std::filesystem::path& dataPath) : data(dataPath), onePage(std::make_unique<PageLoopScene>(dataPath)) {}

    lp::bench::MediaPageScene& MediaPage() {
        if (!mediaPage) {
            buttonClicked = onePage->button->buttonPlaying();
            onePage.reset();
            mediaPage = std::make_unique<lp::bench::MediaPageScene>(data / "media-page");
        }
        return *mediaPage;
    }
    bool ButtonClicked() const { return onePage ? onePage->button->buttonPlaying() : buttonClicked; }
};

Scenes* scenes = nullptr;

void Report(benchmark::State& state, size_t allocations) {
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The three components' own per-frame work, called as the runtime would.
void BM_TrackingAndGaze(benchmark::State& state) {
    PageLoopScene* scene = scenes->onePage.get();
    if (!scene) return state.SkipWithError("the one-button page has gone");
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) {
        scene->manager->Update();
        scene->gaze->Update();
        benchmark::ClobberMemory();
    }
    Report(state, lp::bench::allocationCount - before);
}

// The whole frame of that scene: the runtime's phases around the same work.
void BM_RuntimeFrame(benchmark::State& state) {
    PageLoopScene* scene = scenes->onePage.get();
    if (!scene) return state.SkipWithError("the one-button page has gone");
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) scene->runtime.Step(kFrameTime);
    Report(state, lp::bench::allocationCount - before);
}

BENCHMARK(BM_TrackingAndGaze)->Iterations(10000);
BENCHMARK(BM_RuntimeFrame)->Iterations(10000);

using lp::bench::Busy;

uint64_t videoFramesShown = 0;  // by the playing video while its frames were measured

// The whole frame of the media page, settled with `busy` (one item of that kind busy, the rest
// idle): the main thread's allocations, and the process's (the decoder's threads included).
void BM_MediaPageFrame(benchmark::State& state, Busy busy) {
    lp::bench::MediaPageScene& page = scenes->MediaPage();
    if (!page.Settle(busy)) return state.SkipWithError("the item did not get busy");
    const uint64_t shown = page.VideoFramesShown();
    const size_t before = lp::bench::threadAllocationCount;
    const size_t processBefore = lp::bench::allocationCount;
    for (auto _ : state) page.runtime().Step(lp::bench::MediaPageScene::kFrameTime);
    const size_t process = lp::bench::allocationCount - processBefore;
    if (busy == Busy::Video) videoFramesShown = page.VideoFramesShown() - shown;
    Report(state, lp::bench::threadAllocationCount - before);
    state.counters["process allocs/frame"] =
        static_cast<double>(process) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (busy != Busy::Nothing && !page.IsBusy(busy)) state.SkipWithError("the item did not stay busy");
}

BENCHMARK_CAPTURE(BM_MediaPageFrame, idle, Busy::Nothing)->Iterations(10000);
BENCHMARK_CAPTURE(BM_MediaPageFrame, button, Busy::Button)->Iterations(10000);
BENCHMARK_CAPTURE(BM_MediaPageFrame, video, Busy::Video)->Iterations(10000);
BENCHMARK_CAPTURE(BM_MediaPageFrame, sound, Busy::Sound)->Iterations(10000);
BENCHMARK_CAPTURE(BM_MediaPageFrame, popup, Busy::Popup)->Iterations(10000);
BENCHMARK_CAPTURE(BM_MediaPageFrame, picture, Busy::Picture)->Iterations(10000);
BENCHMARK_CAPTURE(BM_MediaPageFrame, model, Busy::Model)->Iterations(10000);
BENCHMARK_CAPTURE(BM_MediaPageFrame, timeline, Busy::Timeline)->Iterations(10000);

constexpr const char* kMediaStates[] = {"idle", "button", "video", "sound", "popup", "picture", "model", "timeline"};

void PrintMediaPageSummary(const lp::bench::ResultsReporter& results) {
    std::string each;
    double worstTime = 0, worstAllocations = 0, worstProcess = 0;
    int measured = 0;
    for (const char* name : kMediaStates) {
        const auto* frame = results.Find(std::string("BM_MediaPageFrame/") + name);
        if (!frame) continue;
        const double allocations = frame->counters.at("allocs/frame");
        char line[96];
        std::snprintf(line, sizeof line, "%s%s %.0f ns %.4f", each.empty() ? "" : ", ", name, frame->time, allocations);
        each += line;
        worstTime = std::max(worstTime, frame->time);
        worstAllocations = std::max(worstAllocations, allocations);
        worstProcess = std::max(worstProcess, frame->counters.at("process allocs/frame"));
        ++measured;
    }
    if (measured == 0) return;
    std::printf("media page, 7 experiences x 10 items, whole runtime frame by busy item, 10,000 frames each (ns/frame, main-thread "
                "allocations/frame): %s; worst %.0f ns (goal <= 2000), %.4f allocations/frame (goal 0), %.4f in the whole process; "
                "the video showed %llu new frames meanwhile\n",
                each.c_str(), worstTime, worstAllocations, worstProcess, static_cast<unsigned long long>(videoFramesShown));
}

void PrintSummary(const lp::bench::ResultsReporter& results) {
    const auto* own = results.Find("BM_TrackingAndGaze");
    const auto* frame = results.Find("BM_RuntimeFrame");
    if (!own || !frame) return PrintMediaPageSummary(results);
    std::printf("\npage tracked, item hovered, 10,000 frames: ImageTargetManager + GazeRaycast + GazeReticle %.0f ns/frame,"
                " %.3f allocations/frame (goal 0); whole runtime frame %.0f ns, %.3f allocations/frame\n",
                own->time, own->counters.at("allocs/frame"), frame->time, frame->counters.at("allocs/frame"));
    std::printf("the button %s\n", scenes->ButtonClicked() ? "was clicked and stays hovered while it plays" : "WAS NOT CLICKED");
    PrintMediaPageSummary(results);
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed; a driver the environment names wins
    return lp::bench::Main(argc, argv, "page_loop", scenes, PrintSummary);
}

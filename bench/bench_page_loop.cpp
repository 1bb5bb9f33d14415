// The page loop while one page stays tracked and the gaze rests on one of its items: the tracker
// routing, the gaze ray and the reticle, per frame, and the heap allocations they make. Both the
// three components on their own and the whole runtime frame around them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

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

PageLoopScene* scene = nullptr;

void Report(benchmark::State& state, size_t allocations) {
    state.counters["allocs/frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The three components' own per-frame work, called as the runtime would.
void BM_TrackingAndGaze(benchmark::State& state) {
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
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) scene->runtime.Step(kFrameTime);
    Report(state, lp::bench::allocationCount - before);
}

BENCHMARK(BM_TrackingAndGaze)->Iterations(10000);
BENCHMARK(BM_RuntimeFrame)->Iterations(10000);

void PrintSummary(const lp::bench::ResultsReporter& results) {
    const auto* own = results.Find("BM_TrackingAndGaze");
    const auto* frame = results.Find("BM_RuntimeFrame");
    if (!own || !frame) return;
    std::printf("\npage tracked, item hovered, 10,000 frames: ImageTargetManager + GazeRaycast + GazeReticle %.0f ns/frame,"
                " %.3f allocations/frame (goal 0); whole runtime frame %.0f ns, %.3f allocations/frame\n",
                own->time, own->counters.at("allocs/frame"), frame->time, frame->counters.at("allocs/frame"));
    std::printf("the button %s\n", scene->button->buttonPlaying() ? "was clicked and stays hovered while it plays" : "WAS NOT CLICKED");
}

}  // namespace

int main(int argc, char** argv) { return lp::bench::Main(argc, argv, "page_loop", scene, PrintSummary); }

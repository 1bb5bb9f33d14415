// UI building: a book's menu screen (panels, buttons, labels, a field with its caret, a dwell
// ring) and a page of 3D labels, built into draw lists frame after frame. Reports the time per
// build and the heap allocations per build once the atlas and lists have their size (goal 0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/render/text_mesh.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text.h"
#include "platform/render/ui_builder.h"
#include "allocation_counter.h"
#include "bench_main.h"

namespace {

constexpr int kButtons = 40;
constexpr int kLabels = 30;

// Both benchmarks build from this one scene. The runtime is declared first, so it is constructed
// before the builder and the draw lists and destroyed after them; `camera` is a plain pointer to a
// component on one of the runtime's objects.
struct UiScene {
    lp::Runtime runtime;
    lp::Camera* camera = nullptr;
    lp::render::UiBuilder builder;
    lp::render::UiDrawList overlay;
    lp::render::UiDrawList world;

    // The parent is set before the RectTransform is added and filled in, and every box gets the
    // same zero anchor, so callers place it with `at` alone.
    lp::GameObject* Child(const std::string& name, lp::GameObject* parent, lp::Vector2 size, lp::Vector2 at) {
        lp::GameObject* object = runtime.CreateGameObject(name);
        object->transform()->SetParent(parent->transform(), false);
        auto* box = object->AddComponent<lp::RectTransform>();
        box->size = size;
        box->anchor = {0.f, 0.f};
        box->anchoredPosition = at;
        return object;
    }

    explicit UiScene(const std::filesystem::path& dataPath) : runtime(lp::RuntimeOptions{{}, dataPath}) {
        camera = runtime.CreateGameObject("Camera")->AddComponent<lp::Camera>();
        lp::GameObject* canvas = runtime.CreateGameObject("Canvas");
        canvas->AddComponent<lp::Canvas>();
        const auto sprite = lp::Sprite::Create(lp::Texture::Create(64, 64));
        for (int i = 0; i < kButtons; ++i) {
            // Rows of eight: button 10 falls in column 2, row 1, at x = 40 + 260 = 300 and y = 60
            // + 50 = 110. Forty buttons make five full rows.
            lp::GameObject* button = Child("Button", canvas, {120, 40}, {40.f + 130.f * (i % 8), 60.f + 50.f * (i / 8)});
            button->AddComponent<lp::Image>()->sprite = sprite;
            // Only button 3, labelled "Chapter 4", has the pointer over it.
            button->AddComponent<lp::Button>()->pointerOver = i == 3;
            auto* label = Child("Label", button, {110, 30}, {60, 20})->AddComponent<lp::Text>();
            label->text = "Chapter " + std::to_string(i + 1);
            label->alignment = lp::TextAlignment::MiddleCenter;
        }
        auto* field = Child("Field", canvas, {300, 40}, {640, 500})->AddComponent<lp::InputField>();
        field->text = "ada@example.org";
        field->isFocused = true;
        field->caretPosition = 5;
        auto* ring = Child("Ring", canvas, {64, 64}, {640, 360})->AddComponent<lp::Image>();
        ring->type = lp::ImageType::Filled;
        ring->SetFillAmount(0.4f);
        for (int i = 0; i < kLabels; ++i) {
            lp::GameObject* object = runtime.CreateGameObject("Word");
            // Six columns by five rows, each label at its own depth: label 7 is at x 0.1, y 0.05,
            // z 1.7.
            object->transform()->localPosition = {0.1f * static_cast<float>(i % 6), 0.05f * static_cast<float>(i / 6), 1.f + 0.1f * i};
            auto* words = object->AddComponent<lp::TextMesh>();
            words->text = "Twinkle, twinkle " + std::to_string(i);
            words->characterSize = 0.05f;
        }
        runtime.Step(1.0 / 60.0);
    }
};

// Build dereferences this without a check, so it must point to a scene before either benchmark
// runs.
UiScene* scene = nullptr;

// The lambda picks the target on each call and reuses the scene's builder and list, so storage
// grown in one build can serve the next.
void Build(benchmark::State& state, bool overlay) {
    auto once = [&] {
        if (overlay)
            scene->builder.BuildOverlay(1280, 720, scene->overlay);
        else
            scene->builder.BuildWorld(*scene->camera, scene->world);
    };
    for (int i = 0; i < 3; ++i) once();  // warm-up: glyphs rasterised, lists at their size
    // Read after the warm-up, so first-time growth stays out of the difference taken below.
    const size_t before = lp::bench::allocationCount;
    for (auto _ : state) {
        once();
        benchmark::ClobberMemory();
    }
    // An average over the timed builds: 50 allocations in 1000 iterations report 0.05, so even
    // rare growth shows. The floor of 1 avoids dividing by zero.
    state.counters["allocs/build"] = static_cast<double>(lp::bench::allocationCount - before) /
                                     static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_Overlay(benchmark::State& state) { Build(state, true); }
void BM_World(benchmark::State& state) { Build(state, false); }
// PrintSummary prints the reported time as microseconds, so its text depends on this unit.
BENCHMARK(BM_Overlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_World)->Unit(benchmark::kMicrosecond);

void PrintSummary(const lp::bench::ResultsReporter& results) {
    // A benchmark without a result, such as one filtered out, is skipped. The counter key must
    // match the one Build sets, because `at` throws on a missing key.
    for (const char* name : {"BM_Overlay", "BM_World"})
        if (const auto* r = results.Find(name))
            std::printf("%s: %.1f us per build, allocations per build %.3f (goal 0)\n", name, r->time,
                        r->counters.at("allocs/build"));
}

}  // namespace

int main(int argc, char** argv) { return lp::bench::Main(argc, argv, "ui", scene, PrintSummary); }

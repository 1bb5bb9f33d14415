// The renderer, headless on Mesa's llvmpipe at 1280x720:
//  - 1,000 sprites of one atlas, and 100 cubes of one material: ms per frame and draw calls,
//    beside the same scenes with a texture (or material) per object, which cannot batch;
//  - C++ heap allocations per steady-state frame of a scene with every kind of drawn thing;
//  - a 1280x720 run-time texture changed every frame on a quad: the upload's ms per new frame,
//    as the frame's time less that of the same frame with the texture unchanged.
//   build/dev/bench/bench_render [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/render_texture.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/engine/render/trail_renderer.h"
#include "platform/engine/runtime.h"
#include "allocation_counter.h"
#include "render_bench.h"
#include "results_reporter.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSprites = 1000, kMeshes = 100;

// Points at the renderer on main's stack, valid only while the benchmarks and the summary run.
lp::bench::HeadlessRenderer* gpu = nullptr;
// Shared by the runtimes of all the scenes and removed once at the end of main.
const std::filesystem::path kData = std::filesystem::temp_directory_path() / "lumipage-bench-render";

// Fills the texture with opaque noise that depends only on the seed, so the same seed gives the
// same picture. Apply has to follow the pixel writes for them to reach the renderer.
std::shared_ptr<lp::Texture> Pattern(int width, int height, uint32_t seed) {
    auto texture = lp::Texture::Create(width, height);
    std::mt19937 rng(seed);
    for (lp::Color32& p : texture->pixels()) p = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255};
    texture->Apply();
    return texture;
}

lp::Camera* AddCamera(lp::Runtime& runtime, const lp::Vector3& at, bool orthographic) {
    lp::GameObject* object = runtime.CreateGameObject("Camera");
    object->transform()->localPosition = at;
    auto* camera = object->AddComponent<lp::Camera>();
    camera->orthographic = orthographic;
    return camera;
}

// 1,000 sprites 48 px across scattered over the screen, from one 512x512 atlas of 64 pictures
// or each from a texture of its own.
void SpriteScene(lp::Runtime& runtime, bool oneAtlas) {
    AddCamera(runtime, {0, 0, -10}, true);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-8.5f, 8.5f), y(-4.8f, 4.8f);
    auto atlas = Pattern(512, 512, 1);
    for (int i = 0; i < kSprites; ++i) {
        lp::GameObject* object = runtime.CreateGameObject("Sprite");
        object->transform()->localPosition = {x(rng), y(rng), 0};
        auto* renderer = object->AddComponent<lp::SpriteRenderer>();
        const float cell = static_cast<float>(i % 64);
        // The atlas is 8 x 8 cells of 64 px: sprite 75 takes cell 11, column 3 of row 1, so its
        // corner is at (192, 64). Otherwise each sprite gets a picture from its own seed. Both
        // ways it is 64 px at 100 px a unit, 0.64 units across, so the two scenes cover the same
        // area.
        renderer->sprite = oneAtlas ? lp::Sprite::Create(atlas, {64.f * float(int(cell) % 8), 64.f * float(int(cell) / 8), 64, 64}, {0.5f, 0.5f}, 100.f)
                                    : lp::Sprite::Create(Pattern(64, 64, uint32_t(i + 2)), {0, 0, 64, 64}, {0.5f, 0.5f}, 100.f);
        // Spreads consecutive sprites over three layers, so the drawing order differs from the
        // order of creation.
        renderer->sortingOrder = i % 3;
    }
}

// 100 turned cubes in a 10 x 10 grid, lit, sharing one material or each with its own.
void MeshScene(lp::Runtime& runtime, bool oneMaterial) {
    AddCamera(runtime, {0, 0, -14}, false);
    auto shared = std::make_shared<lp::Material>();
    shared->color = {1.f, 0.5f, 0.1f, 1.f};
    for (int i = 0; i < kMeshes; ++i) {
        lp::GameObject* object = runtime.CreateGameObject("Cube");
        // Column i % 10 and row i / 10, centred on the origin: x runs from -7.2 to 7.2 and y from
        // -4.05 to 4.05. Cube 37 sits in column 7 of row 3, at (4.0, -1.35).
        object->transform()->localPosition = {float(i % 10) * 1.6f - 7.2f, float(i / 10) * 0.9f - 4.05f, 0};
        object->transform()->localRotation = lp::Quaternion::Euler(float(i) * 7.f, float(i) * 11.f, 0);
        object->transform()->localScale = {0.6f, 0.6f, 0.6f};
        auto* renderer = object->AddComponent<lp::MeshRenderer>();
        renderer->mesh = lp::Mesh::Primitive(lp::PrimitiveType::Cube);
        renderer->SetSharedMaterial(shared);
        // material() gives this renderer a material of its own, so the new green value leaves the
        // shared one alone. The values differ from cube to cube, from 0 to 0.99.
        if (!oneMaterial) renderer->material()->color.g = float(i) / kMeshes;
    }
}

// Times one scene. The builder and the flag are all that differ between the four benchmarks below,
// so their figures can be compared directly.
void DrawScene(benchmark::State& state, void (*build)(lp::Runtime&, bool), bool batched) {
    lp::Runtime runtime(lp::RuntimeOptions{{}, kData});
    runtime.screen().width = kWidth;
    runtime.screen().height = kHeight;
    build(runtime, batched);
    lp::render::SceneRenderer& renderer = gpu->Fresh();
    // Untimed frames first, so that one-off work such as the first texture uploads stays out of
    // the average.
    for (int i = 0; i < 5; ++i) gpu->Frame(runtime);
    double ms = 0;
    for (auto _ : state) ms += gpu->Frame(runtime);
    // Averages the times that Frame returns rather than the library's own loop time.
    state.counters["ms/frame"] = ms / static_cast<double>(state.iterations());
    // Read after the loop, so these describe the last frame. Nothing in the scene changes between
    // frames, so it stands for the others.
    state.counters["draw calls"] = renderer.stats().drawCalls;
    state.counters["triangles"] = renderer.stats().triangles;
}

void BM_SpritesOneAtlas(benchmark::State& state) { DrawScene(state, SpriteScene, true); }
void BM_SpritesOwnTextures(benchmark::State& state) { DrawScene(state, SpriteScene, false); }
void BM_MeshesOneMaterial(benchmark::State& state) { DrawScene(state, MeshScene, true); }
void BM_MeshesOwnMaterials(benchmark::State& state) { DrawScene(state, MeshScene, false); }

// Every kind the renderer draws, and a camera into a render texture read back each frame.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    // Puts both scenes in one runtime and adds particles, a trail, a half-transparent quad and a
    // camera that draws into a texture.
    lp::Runtime runtime(lp::RuntimeOptions{{}, kData});
    runtime.screen().width = kWidth;
    runtime.screen().height = kHeight;
    SpriteScene(runtime, true);
    MeshScene(runtime, true);
    lp::GameObject* effects = runtime.CreateGameObject("Effects");
    auto* particles = effects->AddComponent<lp::ParticleSystem>();
    particles->emissionRate = 50;
    particles->startLifetime = 1;
    auto* trail = effects->AddComponent<lp::TrailRenderer>();
    trail->time = 0.5f;
    auto* see = runtime.CreateGameObject("Glass")->AddComponent<lp::MeshRenderer>();
    see->mesh = lp::Mesh::Primitive(lp::PrimitiveType::Quad);
    see->material()->color.a = 0.5f;
    lp::Camera* snapshot = AddCamera(runtime, {0, 0, -20}, false);
    snapshot->targetTexture = lp::RenderTexture::Create(256, 256);
    gpu->Fresh();
    double t = 0;
    auto step = [&] {
        t += 1.0 / 60.0;
        // Keeps the emitter moving along a curve; an object at rest would leave the trail nothing
        // to draw.
        effects->transform()->localPosition = {float(std::sin(t * 3)) * 3.f, float(std::cos(t * 2)) * 2.f, -1};
        snapshot->Render();
    };
    // The 120 steps advance t by 2 s, twice a particle's life of 1 s and four times the trail's
    // 0.5 s. At 50 particles a second the system settles at around 50 alive.
    for (int i = 0; i < 120; ++i) step(), gpu->Frame(runtime);  // particles and trail reach their steady size
    size_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        step();
        runtime.Step(1.0 / 60.0);
        // Does by hand what the warm-up left to gpu->Frame, so that the counter is read right
        // around RenderFrame. Allocations made by the snapshot, the runtime's step and Finish are
        // not counted.
        const size_t before = lp::bench::allocationCount;
        gpu->renderer().RenderFrame(kWidth, kHeight);
        allocations += lp::bench::allocationCount - before;
        gpu->renderer().Finish();
        ++frames;
    }
    state.counters["allocations/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["draw calls"] = gpu->renderer().stats().drawCalls;
}

// A 1280x720 picture on a quad filling the screen, changed (or not) before each frame.
void UploadScene(benchmark::State& state, bool changeEveryFrame) {
    lp::Runtime runtime(lp::RuntimeOptions{{}, kData});
    runtime.screen().width = kWidth;
    runtime.screen().height = kHeight;
    lp::Camera* camera = AddCamera(runtime, {0, 0, -1}, true);
    // The orthographic size is half the view's height, so the view is 1 unit high and 16/9 wide at
    // 1280x720. The quad below has just that size, which puts one texel on each pixel.
    camera->orthographicSize = 0.5f;
    auto picture = Pattern(1280, 720, 3);
    lp::GameObject* screen = runtime.CreateGameObject("Screen");
    screen->transform()->localScale = {16.f / 9.f, 1.f, 1.f};
    auto* quad = screen->AddComponent<lp::MeshRenderer>();
    quad->mesh = lp::Mesh::Primitive(lp::PrimitiveType::Quad);
    quad->material()->shader = "unlit";
    quad->material()->mainTexture = picture;
    lp::render::SceneRenderer& renderer = gpu->Fresh();
    for (int i = 0; i < 5; ++i) gpu->Frame(runtime);
    double ms = 0;
    int uploads = 0;
    uint8_t shade = 0;
    for (auto _ : state) {
        if (changeEveryFrame) {
            // One changed byte is enough to make the picture new. shade wraps from 255 to 0, which
            // still differs from the value before.
            picture->pixels()[0].r = ++shade;  // a new frame: the whole picture goes up again
            picture->Apply();
        }
        ms += gpu->Frame(runtime);
        // Added up per frame so that the counter shows whether the two variants really differ in
        // uploads, and not just in time.
        uploads += renderer.stats().textureUploads;
    }
    state.counters["ms/frame"] = ms / static_cast<double>(state.iterations());
    state.counters["uploads/frame"] = static_cast<double>(uploads) / static_cast<double>(state.iterations());
}

void BM_FrameWith720pUpload(benchmark::State& state) { UploadScene(state, true); }
void BM_FrameWithoutUpload(benchmark::State& state) { UploadScene(state, false); }

BENCHMARK(BM_SpritesOneAtlas)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SpritesOwnTextures)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MeshesOneMaterial)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MeshesOwnMaterials)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// A fixed count instead of a minimum time, so the average always covers 200 frames.
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FrameWith720pUpload)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FrameWithoutUpload)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void PrintSummary(const lp::bench::ResultsReporter& results) {
    // Gives -1 when a filter left the benchmark out or it has no such counter, so a negative
    // figure in the summary means not measured.
    auto counter = [&](const char* name, const char* key) {
        const auto* r = results.Find(name);
        return r && r->counters.contains(key) ? r->counters.at(key) : -1.0;
    };
    std::printf("\n%s, %dx%d\n", gpu->window().glDescription().c_str(), kWidth, kHeight);
    std::printf("%d sprites: one atlas %.2f ms/frame in %.0f draw calls; a texture each %.2f ms/frame in %.0f draw calls\n", kSprites,
                counter("BM_SpritesOneAtlas", "ms/frame"), counter("BM_SpritesOneAtlas", "draw calls"),
                counter("BM_SpritesOwnTextures", "ms/frame"), counter("BM_SpritesOwnTextures", "draw calls"));
    std::printf("%d cubes: one material %.2f ms/frame in %.0f draw calls; a material each %.2f ms/frame in %.0f draw calls\n", kMeshes,
                counter("BM_MeshesOneMaterial", "ms/frame"), counter("BM_MeshesOneMaterial", "draw calls"),
                counter("BM_MeshesOwnMaterials", "ms/frame"), counter("BM_MeshesOwnMaterials", "draw calls"));
    std::printf("steady-state frame: %.2f C++ heap allocations per frame (goal 0)\n", counter("BM_SteadyFrameAllocations", "allocations/frame"));
    // The two scenes differ only in the changed picture, so the difference is the upload's cost:
    // 3.2 ms with it and 2.5 ms without would give 0.7 ms.
    const double with = counter("BM_FrameWith720pUpload", "ms/frame"), without = counter("BM_FrameWithoutUpload", "ms/frame");
    std::printf("1280x720 texture changed every frame: %.2f ms/frame, %.2f without the change: upload %.2f ms per new frame (goal <= 1 ms)\n",
                with, without, with - without);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        // Lives in a block of its own so that the renderer is gone before the data folder is
        // removed and the library shut down.
        lp::bench::HeadlessRenderer headless(kWidth, kHeight);
        gpu = &headless;
        lp::bench::ResultsReporter results;
        benchmark::RunSpecifiedBenchmarks(&results);
        // Must run while gpu is still set, as it asks the window for its description.
        PrintSummary(results);
        gpu = nullptr;
    }
    std::error_code ec;
    // With an error code the call does not throw, so a folder that cannot be removed does not
    // change the exit status.
    std::filesystem::remove_all(kData, ec);
    benchmark::Shutdown();
    return 0;
}

// A frame of the demo book's AR page as the player draws it at 640x480: the camera picture,
// the page's models and text, the reticle. The virtual camera looks at page 1 until it is
// found; then frames are timed from RenderFrame until the GPU has finished them, on one core
// (Mesa's llvmpipe draws with one thread), with the draw calls and the C++ heap allocations
// the drawing makes on the main thread in each steady frame (the camera works beside it).
//   build/dev/bench/bench_demo_frame [FRAMES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/player/camera_choice.h"
#include "platform/ar/tracker.h"
#include "platform/engine/runtime.h"
#include "allocation_counter.h"
#include "render_bench.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    ::setenv("LP_NUM_THREADS", "1", 1);  // before the context: llvmpipe's rasteriser threads
    constexpr int kWidth = 640, kHeight = 480;
    const std::filesystem::path content = std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "content" / "demo";
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "lumipage-bench-demo-frame";
    std::filesystem::remove_all(data);

    lp::bench::HeadlessRenderer gpu(kWidth, kHeight);
    lp::RuntimeOptions options;
    options.contentPath = content;
    options.persistentDataPath = data;
    options.deterministicLoads = true;
    lp::Runtime runtime(options);
    runtime.screen().width = kWidth;
    runtime.screen().height = kHeight;
    std::string problem;
    auto camera = lp::player::MakeNamedCameraTracker("virtual", content, 30, &problem);
    if (!camera) {
        std::fprintf(stderr, "bench_demo_frame: %s\n", problem.c_str());
        return 1;
    }
    lp::ar::Tracker::Get().SetBackend(std::move(camera));
    runtime.scenes().LoadSceneNow("AR");
    lp::render::SceneRenderer& renderer = gpu.Fresh();

    // Until the page is found and its intro has played: the page as a child sees it.
    for (int i = 0; i < 90; ++i) gpu.Frame(runtime, 1.0 / 30);

    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(frames));
    size_t allocations = 0;
    int framesThatAllocated = 0;
    int drawCalls = 0;
    for (int i = 0; i < frames; ++i) {
        runtime.Step(1.0 / 30);
        const size_t before = lp::bench::threadAllocationCount;
        const auto start = std::chrono::steady_clock::now();
        renderer.RenderFrame(kWidth, kHeight);
        renderer.Finish();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        allocations += lp::bench::threadAllocationCount - before;
        framesThatAllocated += lp::bench::threadAllocationCount != before;
        drawCalls = std::max(drawCalls, renderer.stats().drawCalls);
    }
    // The same frame again and again: nothing new to upload (the camera picture above is new
    // every frame).
    std::vector<double> still;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        renderer.RenderFrame(kWidth, kHeight);
        renderer.Finish();
        still.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(still.begin(), still.end());
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))]; };
    std::printf("Demo AR page, %dx%d, headless (%s), one rasteriser thread, %d frames:\n", kWidth, kHeight,
                gpu.window().glDescription().c_str(), frames);
    std::printf("  render ms per frame: median %.2f, p99 %.2f (goal: median <= 4 ms): %s\n", at(0.5), at(0.99),
                at(0.5) <= 4.0 ? "met" : "NOT met");
    std::printf("  the same frame drawn again (no new camera picture): median %.2f ms\n", still[still.size() / 2]);
    std::printf("  draw calls: %d; heap allocations: %zu in %d of %d frames (a page coming into view the first time:\n"
                "  its models, glyphs and pictures); none in the others\n",
                drawCalls, allocations, framesThatAllocated, frames);
    std::filesystem::remove_all(data);
    return 0;
}

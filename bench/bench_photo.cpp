// A photo booth photo at a phone's 1080x1920, headless on Mesa's llvmpipe: the booth camera
// drawn once and read back (the feed and a sticker on a world canvas), the picture encoded as
// PNG, and the PNG saved into an album (scratch file, flush, rename): ms each, and the PNG's size.
//   build/dev/bench/bench_photo [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/device/camera_capture.h"
#include "platform/device/gallery_saver.h"
#include "platform/device/texture_png.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/sprite.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/raw_image.h"
#include "platform/engine/ui/rect_transform.h"
#include "render_bench.h"
#include "results_reporter.h"

namespace {

// The picture size for the screen, the renderer and the canvas alike: the camera and canvas
// numbers in Booth are worked out for it, so they must change with it.
constexpr int kWidth = 1080, kHeight = 1920;
// Holds both the runtime's data and the album. The name is fixed, so two runs at once would share
// the folder, and the first to end would remove it.
const std::filesystem::path kData = std::filesystem::temp_directory_path() / "lumipage-bench-photo";

// The scene, and the hand-over between the benchmarks: `photo` goes from the capture to the
// encoder, `png` from the encoder to the album. The runtime is declared first, so it exists before
// the constructor makes objects and goes after the photo.
struct Booth {
    lp::Runtime runtime{lp::RuntimeOptions{kData, kData / "data"}};
    lp::Camera* camera = nullptr;
    std::shared_ptr<lp::Texture> photo;
    std::string png;

    Booth() {
        runtime.screen().width = kWidth;
        runtime.screen().height = kHeight;
        lp::device::GallerySaver::Get().SetPicturesFolder(kData / "Pictures");
        lp::GameObject* eye = runtime.CreateGameObject("Camera");
        eye->transform()->localPosition = {0, 0, -10};
        camera = eye->AddComponent<lp::Camera>();
        camera->orthographic = true;
        // Fits the canvas exactly: 1920 x 0.01 = 19.2 units high, twice 9.6, and 19.2 x 1080 /
        // 1920 = 10.8 units wide, which is 1080 x 0.01.
        camera->orthographicSize = 9.6f;
        lp::GameObject* canvas = runtime.CreateGameObject("Canvas");
        canvas->transform()->localScale = {0.01f, 0.01f, 0.01f};
        canvas->AddComponent<lp::Canvas>()->renderMode = lp::RenderMode::WorldSpace;
        canvas->AddComponent<lp::RectTransform>()->size = {1080, 1920};
        // A camera picture with detail everywhere, as a feed has (PNG cannot shrink it much).
        auto feed = lp::Texture::Create(1280, 720);
        // A fixed seed gives the same pixels in every run, so PNG times and sizes can be compared
        // between runs.
        std::mt19937 rng(1);
        for (lp::Color32& p : feed->pixels()) p = {uint8_t(rng()), uint8_t(rng() % 64 + 96), uint8_t(rng() % 32), 255};
        feed->Apply();
        Child(canvas, {1080, 1920})->AddComponent<lp::RawImage>()->texture = feed;
        auto sticker = lp::Texture::Create(256, 256);
        for (lp::Color32& p : sticker->pixels()) p = {255, 0, 255, 255};
        sticker->Apply();
        Child(canvas, {400, 400})->AddComponent<lp::Image>()->sprite = lp::Sprite::Create(sticker);
        // The benchmarks never step the runtime, so this is the one frame the scene gets before it
        // is captured.
        runtime.Step(1.0 / 30);
    }
    static lp::GameObject* Child(lp::GameObject* parent, lp::Vector2 size) {
        lp::GameObject* child = lp::Runtime::Current().CreateGameObject("Element");
        child->transform()->SetParent(parent->transform(), false);
        child->AddComponent<lp::RectTransform>()->size = size;
        return child;
    }
};

lp::bench::HeadlessRenderer* gpu = nullptr;
Booth* booth = nullptr;

// The last iteration's photo stays in the booth as the encoder's input.
void BM_CaptureReadBack(benchmark::State& state) {
    for (auto _ : state) {
        booth->photo = lp::device::CaptureCamera(*booth->camera);
        if (!booth->photo) state.SkipWithError("nothing drew the camera");
    }
}

// Needs a photo from BM_CaptureReadBack, so a filter that picks this one must pick that one too.
void BM_EncodePng(benchmark::State& state) {
    for (auto _ : state) booth->png = lp::device::EncodeToPNG(*booth->photo);
    state.counters["KB"] = static_cast<double>(booth->png.size()) / 1024.0;
}

// Every iteration saves the same bytes under the same album and name pattern; what it writes stays
// until main removes the folder.
void BM_SaveToAlbum(benchmark::State& state) {
    for (auto _ : state) {
        const lp::device::GallerySave save = lp::device::GallerySaver::Get().SaveImage(booth->png, "My Album", "image {0}.png");
        if (!save.saved) state.SkipWithError(save.error.c_str());
    }
}

// Benchmarks run in the order they are registered, and each of these feeds the next: keep the
// order.
BENCHMARK(BM_CaptureReadBack)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveToAlbum)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void PrintSummary(const lp::bench::ResultsReporter& results) {
    // A benchmark left out by a filter has no result and shows as -1.
    auto ms = [&](const char* name) {
        const auto* r = results.Find(name);
        return r ? r->time : -1.0;
    };
    const auto* png = results.Find("BM_EncodePng");
    std::printf("\n%s, a %dx%d photo: drawn and read back %.1f ms, PNG %.1f ms (%.0f KB), saved %.1f ms: %.1f ms from tap to file\n",
                gpu->window().glDescription().c_str(), kWidth, kHeight, ms("BM_CaptureReadBack"), ms("BM_EncodePng"),
                png && png->counters.contains("KB") ? png->counters.at("KB") : -1.0, ms("BM_SaveToAlbum"),
                ms("BM_CaptureReadBack") + ms("BM_EncodePng") + ms("BM_SaveToAlbum"));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        // The renderer outlives the booth: declared first, it is destroyed last, after the booth's
        // textures and runtime. The summary reads its GL description, so it too is printed inside
        // this block.
        lp::bench::HeadlessRenderer renderer(kWidth, kHeight);
        gpu = &renderer;
        Booth fixture;
        booth = &fixture;
        renderer.Fresh();
        lp::bench::ResultsReporter results;
        benchmark::RunSpecifiedBenchmarks(&results);
        PrintSummary(results);
    }
    // The runtime has closed by now, so nothing of it still uses the folder. With an error code a
    // failed removal is ignored rather than thrown.
    std::error_code ec;
    std::filesystem::remove_all(kData, ec);
    benchmark::Shutdown();
    return 0;
}

// PagePicture's straightening of a colouring box, as the demo's colouring page runs it each
// frame while the box is on: a 640x480 camera picture into 256x317 pixels, the page slanted.
// Baseline: OpenCV's warpPerspective (bilinear) making the same picture from the same frame.
// Also counts the heap allocations of a steady frame's capture (there should be none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "allocation_counter.h"
#include "platform/ar/camera_background.h"
#include "platform/ar/page_picture.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace {

struct Scene {
    Scene() {
        runtime.screen().width = 640;
        runtime.screen().height = 480;
        camera = runtime.CreateGameObject("ARCamera")->AddComponent<lp::Camera>();
        const auto& frame = camera->gameObject()->AddComponent<lp::ar::CameraBackgroundBehaviour>()->texture();
        frame->Resize(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) frame->pixels()[y * 640 + x] = lp::Color32{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
        lp::GameObject* box = runtime.CreateGameObject("Box");
        box->SetActive(false);
        box->transform()->localPosition = {0.f, -0.02f, 0.35f};
        box->transform()->SetLocalEulerAngles({-70.f, 8.f, 0.f});
        box->transform()->localScale = {0.147f, 0.182f, 1.f};
        picture = box->AddComponent<lp::ar::PagePicture>();
        picture->resolution = 256;
        picture->arCamera = camera;
        box->SetActive(true);
    }
    lp::Runtime runtime;
    lp::Camera* camera = nullptr;
    lp::ar::PagePicture* picture = nullptr;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_PagePictureCapture(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.picture->Capture();
    const size_t before = lp::bench::allocationCount;
    int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.picture->Capture());
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(lp::bench::allocationCount - before) / static_cast<double>(frames);
}

void BM_OpenCvWarpPerspective(benchmark::State& state) {
    Scene& scene = TheScene();
    const lp::Texture& frame = *scene.camera->GetComponent<lp::ar::CameraBackgroundBehaviour>()->texture();
    const cv::Mat source(480, 640, CV_8UC4, const_cast<lp::Color32*>(frame.pixels().data()));
    const lp::Texture& made = *scene.picture->picture();
    // The same map: the box's corners in the picture, from PagePicture's own output corners.
    const cv::Point2f from[4] = {{0, 0}, {float(made.width()), 0}, {float(made.width()), float(made.height())}, {0, float(made.height())}};
    cv::Point2f to[4];
    const lp::Transform* box = scene.picture->transform();
    const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        const lp::Vector3 at = scene.camera->WorldToScreenPoint(box->TransformPoint({corner[i][0], corner[i][1], 0.f}));
        to[i] = {at.x, at.y};
    }
    const cv::Mat map = cv::getPerspectiveTransform(from, to);
    cv::Mat out(made.height(), made.width(), CV_8UC4);
    for (auto _ : state) {
        cv::warpPerspective(source, out, map, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}

BENCHMARK(BM_PagePictureCapture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvWarpPerspective)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

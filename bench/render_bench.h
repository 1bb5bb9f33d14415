#pragma once
// A headless window and a scene renderer for benchmarks that draw: frames of a runtime timed
// from the start of RenderFrame until the GPU has finished them.
#include <chrono>
#include <memory>

#include "platform/engine/runtime.h"
#include "platform/render/gl_window.h"
#include "platform/render/scene_renderer.h"

namespace lp::bench {


class HeadlessRenderer {
public:
    HeadlessRenderer(int width, int height) : width_(width), height_(height) {
        render::WindowOptions options;
        options.headless = true;
        options.width = width;
        options.height = height;
        window_ = render::GlWindow::Open(options);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    const render::GlWindow& window() const { return *window_; }

    // A renderer for the runtime about to be drawn (its caches belong to that runtime's assets).
    render::SceneRenderer& Fresh() {
        renderer_.reset();
        renderer_ = std::make_unique<render::SceneRenderer>();
        return *renderer_;
    }
    render::SceneRenderer& renderer() { return *renderer_; }

    // One frame: the runtime steps, then the frame is drawn; the drawing's milliseconds.
    double Frame(Runtime& runtime, double dt = 1.0 / 60.0) {
        runtime.Step(dt);
        const auto start = std::chrono::steady_clock::now();
        renderer_->RenderFrame(width_, height_);
        renderer_->Finish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

private:
    int width_, height_;
    std::unique_ptr<render::GlWindow> window_;
    std::unique_ptr<render::SceneRenderer> renderer_;
};

}  // namespace lp::bench

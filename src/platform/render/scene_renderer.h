#pragma once
// SceneRenderer: draws the loaded scenes of the current runtime with OpenGL. Each frame, every
// enabled camera in increasing depth draws into its viewport of the screen (or into its target
// texture): its background colour, the AR camera picture when its object has a camera
// background, opaque meshes (instanced: one draw per mesh, material and part), then
// everything see-through back to front by sorting order and distance — transparent meshes,
// sprites, particles, trails (batched: one draw per run of the same texture and material) and
// the world-space UI. The screen-space UI goes on top. A camera's Render() requests draw it
// into its target that frame and read the picture back into the texture's pixels, so app
// code can save it.
// While it draws a runtime's frames it also offers that runtime an immediate render: one camera
// drawn into its target and read back at once (a photo taken within a call).
// Viewports come from the camera's rect and the framebuffer's size; cameras' projections
// come from the runtime's screen size, which the player keeps equal to the framebuffer's.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/math/vector3.h"
#include "platform/engine/render/immediate_render.h"

namespace lp {
class Camera;
}

namespace lp::render {

class UiSource;

struct FrameStats { int drawCalls = 0; int cameras = 0; int triangles = 0; int textureUploads = 0; };

// One directional light and ambient, for lit materials.
struct Lighting {
    Vector3 direction{0.4f, -0.8f, 0.45f};  // the way the light travels, world space
    Color color{0.75f, 0.75f, 0.75f, 1.f};
    Color ambient{0.35f, 0.35f, 0.35f, 1.f};
};

class SceneRenderer : public ImmediateRender {
public:
    SceneRenderer();   // needs the current GL context of a GlWindow
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws every enabled camera of the loaded scenes in depth order, then the screen-space UI,
    // into the default framebuffer of this size; serves pending Camera::Render() requests.
    void RenderFrame(int width, int height);
    // The default framebuffer read back: RGBA8, top row first, width*height*4 bytes.
    void ReadPixels(int width, int height, std::vector<uint8_t>& rgba) const;
    const FrameStats& stats() const;
    // Draws `camera` into its target texture now and reads it back; the default framebuffer is
    // bound again afterwards.
    bool RenderNow(Camera& camera) override;
    // Waits until everything asked of the GPU so far is drawn (for timing a frame).
    void Finish() const;

    // Where the UI's triangles come from: the scene's canvases and 3D text unless replaced;
    // null draws no UI.
    void SetUiSource(std::unique_ptr<UiSource> source);
    void SetLighting(const Lighting& lighting) { lighting_ = lighting; }

private:
    struct Gpu;
    std::unique_ptr<Gpu> gpu_;
    Lighting lighting_;
    FrameStats stats_;
};

}  // namespace lp::render

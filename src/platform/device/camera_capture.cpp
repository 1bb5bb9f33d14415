/*
 * Borrows the camera's target slot for one immediate draw, then moves the drawn pixels into a
 * texture of their own.
 */
#include "platform/device/camera_capture.h"

#include <utility>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/immediate_render.h"
#include "platform/engine/render/render_texture.h"

namespace lp::device {

std::shared_ptr<Texture> CaptureCamera(Camera& camera) {
    ImmediateRender* renderer = ImmediateRender::Current();
    const int width = camera.pixelWidth(), height = camera.pixelHeight();
    if (!renderer || width <= 0 || height <= 0) return nullptr;
    auto target = RenderTexture::Create(width, height);
    std::shared_ptr<RenderTexture> previous = std::exchange(camera.targetTexture, target);
    const bool drawn = renderer->RenderNow(camera);
    // Restored before the result is checked, so a failed draw also leaves the camera with the
    // target it had.
    camera.targetTexture = std::move(previous);
    if (!drawn) return nullptr;
    auto photo = Texture::Create(width, height);
    photo->pixels() = std::move(target->pixels());
    photo->Apply();
    return photo;
}

}  // namespace lp::device

/*
 * Copies the tracker's frame into a texture this component owns, so holders of the shared pointer
 * keep the same Texture object even when the frame size changes.
 */
#include "platform/ar/camera_background.h"

#include "platform/engine/registry.h"

namespace lp::ar {

void CameraBackgroundBehaviour::UpdateCameraBackground(const TrackingState& state) {
    // Without a frame the last picture stays and framesShown_ does not advance.
    if (!state.frame) return;
    const Texture& frame = *state.frame;
    // Resized first, so the texture's dimensions agree with the pixels assigned next.
    if (texture_->width() != frame.width() || texture_->height() != frame.height()) texture_->Resize(frame.width(), frame.height());
    texture_->pixels() = frame.pixels();  // same size: copies into the existing buffer
    texture_->Apply();
    ++framesShown_;
}

namespace {
[[maybe_unused]] const auto registration = Register<CameraBackgroundBehaviour>("CameraBackgroundBehaviour")
    .About("Shows the camera's picture behind the AR scene; one on the AR camera")
    .StateProperty("framesShown", [](const CameraBackgroundBehaviour& c) { return static_cast<int64_t>(c.framesShown()); });
}  // namespace

}  // namespace lp::ar

#pragma once
// Renders a camera once into an off-screen target of its pixel size and reads the picture back
// into a new texture: exactly what the camera sees. The target lives only during the call.
#include <memory>

namespace lp {
class Camera;
class Texture;
}  // namespace lp

namespace lp::device {

// Null when nothing can draw (no renderer: a headless scenario run) or the camera's view is empty.
std::shared_ptr<Texture> CaptureCamera(Camera& camera);

}  // namespace lp::device

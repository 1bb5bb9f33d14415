/*
 * Passes camera start and stop on to the shared tracker, guarded by a flag. The flag belongs to
 * one component, so it does not reflect a start made through another.
 */
#include "platform/ar/camera_control.h"

#include "platform/ar/tracker.h"
#include "platform/engine/registry.h"

namespace lp::ar {

void CameraControlBehaviour::StartCamera() {
    if (cameraStarted_) return;
    Tracker::Get().StartCamera();
    // Set after the call, so if the tracker throws, a later start tries again.
    cameraStarted_ = true;
}

void CameraControlBehaviour::StopCamera() {
    if (!cameraStarted_) return;
    Tracker::Get().StopCamera();
    cameraStarted_ = false;
}

namespace {
[[maybe_unused]] const auto registration = Register<CameraControlBehaviour>("CameraControlBehaviour")
    .StateProperty("cameraStarted", [](const CameraControlBehaviour& c) { return c.cameraStarted(); })
    .Op("StartCamera", &CameraControlBehaviour::StartCamera)
    .Op("StopCamera", &CameraControlBehaviour::StopCamera);
}  // namespace

}  // namespace lp::ar

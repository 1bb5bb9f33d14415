#pragma once
// CameraControlBehaviour: the base of components that run the device camera for the tracker.
// It remembers that it started the camera, so a second start without a stop, or a stop
// without a start, does nothing.
#include "platform/engine/component.h"

namespace lp::ar {

class CameraControlBehaviour : public Component {
public:
    void StartCamera();
    void StopCamera();
    bool cameraStarted() const { return cameraStarted_; }

private:
    bool cameraStarted_ = false;
};

}  // namespace lp::ar

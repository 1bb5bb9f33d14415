#pragma once
// PinchZoom: two fingers spreading or closing on the screen zoom the AR camera, in whole steps
// of the tracker's zoom, while the level itself keeps its fraction between frames.
#include "platform/engine/component.h"
#include "platform/engine/services/input.h"

namespace lp {

class PinchZoom : public Component {
public:
    static constexpr float CameraZoomSpeed = 0.05f;  // zoom per pixel of change in finger distance

    float CurrentCameraZoom() const { return currentCameraZoom_; }

    void Update() override;

private:
    float currentCameraZoom_ = 0.f;
    // The last frame's working values.
    Touch touchZero_, touchOne_;
    Vector2 touchZeroPrevPos_{}, touchOnePrevPos_{};
    float prevTouchDeltaMag_ = 0.f, touchDeltaMag_ = 0.f, deltaMagnitudediff_ = 0.f;
};

}  // namespace lp

/*
 * Turns the change in distance between two touches into a zoom level and sends it to the AR
 * tracker. Update reads the input every frame but acts only when exactly two fingers are down, so
 * the level holds between gestures.
 */
#include "app/interaction/pinch_zoom.h"

#include <algorithm>
#include <cmath>

#include "platform/ar/tracker.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

void PinchZoom::Update() {
    const Input& input = Runtime::Current().input();
    if (input.touchCount() != 2) return;
    touchZero_ = input.GetTouch(0);
    touchOne_ = input.GetTouch(1);
    touchZeroPrevPos_ = touchZero_.position - touchZero_.deltaPosition;
    touchOnePrevPos_ = touchOne_.position - touchOne_.deltaPosition;
    prevTouchDeltaMag_ = Vector2::Distance(touchZeroPrevPos_, touchOnePrevPos_);
    touchDeltaMag_ = Vector2::Distance(touchZero_.position, touchOne_.position);
    // Positive when the fingers spread: going from 200 to 240 pixels apart gives 40, which adds 40
    // × 0.05 = 2 to the zoom.
    deltaMagnitudediff_ = touchDeltaMag_ - prevTouchDeltaMag_;

    ar::Tracker& tracker = ar::Tracker::Get();
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    currentCameraZoom_ = std::clamp(currentCameraZoom_ + deltaMagnitudediff_ * CameraZoomSpeed, 0.f,
                                    std::max(0.f, tracker.maxZoom()));
    // Only the sent value is truncated. Two frames of 10 pixels each add 0.5, sending 0 and then
    // 1; truncating the stored level would lose slow pinches.
    tracker.SetZoom(std::trunc(currentCameraZoom_));
}

namespace {
[[maybe_unused]] const auto registration = Register<PinchZoom>("PinchZoom")
    .About("Two fingers spreading or closing on the screen zoom the AR camera")
    .StateProperty("CurrentCameraZoom", [](const PinchZoom& p) { return p.CurrentCameraZoom(); });
}  // namespace

}  // namespace lp

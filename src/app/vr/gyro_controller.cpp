/*
 * Sets the camera's local rotation from the device's attitude each frame and subtracts a heading
 * measured once. Awake turns the sphere and switches the gyroscope off and on, Start launches the
 * measurement, and Update applies angleOffset, which keeps its initial value until the measurement
 * a frame later.
 */
#include "app/vr/gyro_controller.h"

#include "platform/device/gyroscope.h"
#include "platform/engine/global.h"
#include "platform/engine/registry.h"

namespace lp {

namespace {
struct HandedYaw {
    float correctiveRotation = 0.f;
};
}  // namespace

float& GyroController::correctiveRotation() { return Global<HandedYaw>().correctiveRotation; }

Quaternion GyroController::AttitudeRotation() {
    return Quaternion::Euler(90, 0, 0) * DeviceGyroscope::attitude() * Quaternion::Euler(0, 0, 180);
}

void GyroController::Awake() {
    // A scene without a sphere clears the process-wide yaw, so an old one cannot reach a later
    // scene's sphere.
    if (Transform* carrier = sphere.get()) carrier->SetRotation(Quaternion::Euler(0, correctiveRotation(), 0));
    else correctiveRotation() = 0.f;
    DeviceGyroscope::SetEnabled(false);
    DeviceGyroscope::SetEnabled(true);
}

void GyroController::Start() { StartCoroutine(MeasureOffset()); }

Routine GyroController::MeasureOffset() {
    co_await NextFrame();
    // Overwrites what Update left, so the angle is taken from the raw attitude and not from an
    // already corrected one.
    transform()->localRotation = AttitudeRotation();
    angleOffset = Vector3::SignedAngle(Vector3::forward, transform()->forward(), Vector3::up) + androidCorrection;
}

void GyroController::Update() {
    Transform* self = transform();
    self->localRotation = AttitudeRotation();
    const Vector3 euler = self->localEulerAngles();
    // Only the heading is shifted: with 30 degrees measured, a raw 50 becomes 20. The raw rotation
    // is written anew each frame, so the subtraction does not accumulate.
    self->SetLocalEulerAngles({euler.x, euler.y - angleOffset, euler.z});
}

namespace {
[[maybe_unused]] const auto registration = Register<GyroController>("GyroController")
    .About("Turns a VR or 360 scene's camera with the gyroscope (on the desktop: drag or the arrow keys)")
    .Field("sphere", &GyroController::sphere)
        .About("the sphere carrying a 360 picture, turned by the yaw a hand-off gives it; none for none")
    .Field("androidCorrection", &GyroController::androidCorrection)
        .About("degrees added to the heading measured at the start")
    .State("angleOffset", &GyroController::angleOffset)
    .StateProperty("correctiveRotation", [](const GyroController&) { return GyroController::correctiveRotation(); });
}  // namespace

}  // namespace lp

#pragma once
// GyroController: turns a VR or 360 scene's camera with the gyroscope, so the child looks
// around by turning the head. The heading one frame after the start becomes straight ahead.
// correctiveRotation (process-wide) is the yaw a 360 hand-off gives the scene's sphere.
#include "platform/engine/component.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"
#include "platform/routine/routine.h"

namespace lp {

class GyroController : public Component {
public:
    float angleOffset = 0.f;  // degrees
    Ref<Transform> sphere;
    float androidCorrection = 0.f;  // degrees

    static float& correctiveRotation();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // Qx(90) * A * Qz(180): the device's attitude in the engine's axes.
    static Quaternion AttitudeRotation();
    Routine MeasureOffset();
};

}  // namespace lp

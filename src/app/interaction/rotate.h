#pragma once
// Rotate: turns an object about the world vertical at 100 degrees per second, keeping the pitch
// and roll it started with; any other change to its rotation is overwritten every frame.
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"

namespace lp {

class Rotate : public Component {
public:
    static constexpr float kDegreesPerSecond = 100.f;

    const Vector3& angle() const { return angle_; }

    void Start() override;
    void Update() override;

private:
    Vector3 angle_{};
};

}  // namespace lp

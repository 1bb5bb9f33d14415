#pragma once
// Rotation: a constant spin about the object's own axes, `speed` degrees per second along
// `direction`.
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"

namespace lp {

class Rotation : public Component {
public:
    float speed = 2.f;
    Vector3 direction = Vector3::up;

    void Update() override;
};

}  // namespace lp

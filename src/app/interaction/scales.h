#pragma once
// Scales: a growing pulse: the object grows by speed_ per second in every axis until it is
// scaleMax_ wider than it started, then snaps back and grows again.
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"

namespace lp {

class Scales : public Component {
public:
    float speed_ = 2.f;
    float scaleMax_ = 3.f;
    Vector3 prevScale;
    float MaxScaleX = 0.f;

    void Start() override;
    void Update() override;
};

}  // namespace lp

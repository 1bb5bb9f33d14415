#pragma once
// PlanetRotation: spins its own object about its up axis while enabled, on the shared routine
// scheduler.
#include "platform/engine/component.h"
#include "platform/routine/routine.h"

namespace lp {

class PlanetRotation : public Component {
public:
    float DegreesPerFrame = 10.f;  // degrees per second, despite the name
    bool rotating = false;

    void OnEnable() override;
    void OnDisable() override { rotating = false; }

private:
    RoutineHandle spin_;
};

}  // namespace lp

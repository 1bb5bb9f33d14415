#pragma once
// CaveVRDrip: each drip that lands plays "DripSingle" where it lands. On a particle system with
// collisions, or on what the drips hit.
#include "platform/engine/component.h"

namespace lp {

class CaveVRDrip : public Component {
public:
    void OnParticleCollision(GameObject* other) override;
};

}  // namespace lp

#pragma once
// ScrollUV: slides the main texture of its object's own material, every frame.
#include "platform/engine/component.h"
#include "platform/engine/math/vector2.h"

namespace lp {

class ScrollUV : public Component {
public:
    Vector2 direction{1.f, 0.f};
    float speed = 1.f;

    void Update() override;
};

}  // namespace lp

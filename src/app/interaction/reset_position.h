#pragma once
// ResetPosition: remembers where an object started, so an authored event can put it back.
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"

namespace lp {

class ResetPosition : public Component {
public:
    const Vector3& postion() const { return postion_; }

    void ResetTransformPosition();

    void Start() override;

private:
    Vector3 postion_{};
};

}  // namespace lp

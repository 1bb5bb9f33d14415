#pragma once
// billboardBase and videoBillboard: objects that keep facing the viewer every frame, the first
// towards the camera rig (the main camera's parent), the second along the line from itself to
// the main camera.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace lp {

class billboardBase : public Component {
public:
    Ref<Transform> target;

    void Start() override;
    void Update() override;
};

class videoBillboard : public Component {
public:
    Ref<Transform> target;

    void Start() override;
    void Update() override;
};

}  // namespace lp

#pragma once
// PhotoBoothOverlay: the overlay picture follows a drag (bound to its drag events) and grows or
// shrinks with a two-finger pinch, between 0.2 and 3 times; the pinch step grows with its size.
#include "platform/engine/component.h"
#include "platform/engine/math/vector3.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/camera.h"

namespace lp {

class PhotoBoothOverlay : public Component {
public:
    Vector3 dragOffset;
    Ref<Camera> mainCamera;
    float orthoZoomSpeed = 0.01f;

    void OnBeginDrag();
    void OnDrag();

    void Awake() override { mainCamera = Camera::main(); }
    void Update() override;

private:
    Vector3 PointerInWorld() const;
};

}  // namespace lp

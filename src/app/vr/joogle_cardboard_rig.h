#pragma once
// JoogleCardboardRig: sizes a stereo rig's two eye cameras to a cardboard viewer's picture
// area, from the screen's size and density: the eyes meet at the screen's centre line.
#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace lp {

class Camera;

class JoogleCardboardRig : public Component {
public:
    Ref<Camera> leftEyeCamera;
    Ref<Camera> rightEyeCamera;
    float physicalHeadsetWidth = 5.25f;  // inches
    float physicalHeadsetHeight = 2.5f;  // inches

    void Awake() override;
};

}  // namespace lp

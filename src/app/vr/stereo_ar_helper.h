#pragma once
// StereoARHelper: the cameras of an AR scene. In headset mode the AR camera draws into a
// texture that the stereo rig shows to both eyes; otherwise the rig stays off and the AR camera
// draws to the screen.
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace lp {

class Camera;
class RenderTexture;

class StereoARHelper : public Component {
public:
    Ref<Camera> arCamera;
    std::shared_ptr<RenderTexture> arRenderTexture;
    Ref<GameObject> stereoCameraRig;

    void Awake() override;
};

}  // namespace lp

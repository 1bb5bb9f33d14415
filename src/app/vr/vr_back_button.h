#pragma once
// VrBackButton: the VR scenes' back button. Its own object is a pivot that swings after the
// heading of the camera in use (never its pitch or roll) at a fixed tilt; the button, its first
// child, floats distFromCam in front of the pivot and runs the click action it was shown with.
// One per scene: a second one removes its own object.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"

namespace lp {

class ReticleInteraction;
class Transform;

class VrBackButton : public Component {
public:
    Ref<Transform> cameraTransform;  // set by the stereo rig to the camera in use
    float centerOffset = 0.f;        // degrees below (positive) or above the horizon
    float distFromCam = 1.f;
    float smoothing = 1.f;  // per second
    bool followPosition = false;

    // The scene's back button; nullptr when there is none.
    static VrBackButton* instance();

    Transform* backButton() const { return backButton_.get(); }
    ReticleInteraction* reticleInteraction() const { return reticleInteraction_.get(); }
    bool isShowing() const { return isShowing_; }

    // A second call while it shows is logged and changes nothing: the first action stays.
    void ShowVRBackButton(Action ClickAction);
    void HideVRBackButton();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

private:
    Ref<Transform> backButton_;
    Ref<ReticleInteraction> reticleInteraction_;
    bool isShowing_ = false;
};

}  // namespace lp

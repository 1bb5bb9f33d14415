#pragma once
// StereoVRHelper: the cameras of a VR or 360-video scene. On creation it picks the stereo rig
// or the mono camera from the display mode; BackToMono is the way back to the AR scene, which
// in mixed mode first shows the headset warning and its countdown, then fades out.
// transitioning is process-wide: set while a page hands the child over to such a scene.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/global.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class Text;

class StereoVRHelper : public Component {
public:
    Ref<GameObject> monoCamera;
    Ref<GameObject> stereoCamera;
    Ref<GameObject> vrWarning;
    Ref<Text> countDown1;
    Ref<Text> countDown2;
    float warningSeconds = 7.f;
    const WaitSeconds justASec{1.0};

    GameObject* mainCamera() const { return mainCamera_.get(); }
    // The most recently created one (never cleared).
    static StereoVRHelper* Instance();
    // Set and cleared by the hand-off experiences; a page found meanwhile changes nothing.
    static bool& transitioning() { return Global<State>().transitioning; }

    // The caller starts the routine on a component of its own; `callback` (may be none) runs
    // when it ends: at once outside mixed mode, else after the countdown and a fade-out.
    Routine BackToMono(Action callback);

    void Awake() override;
    void Start() override;

private:
    struct State {
        bool transitioning = false;
        Ref<StereoVRHelper> instance;
    };
    Ref<GameObject> mainCamera_;
};

}  // namespace lp

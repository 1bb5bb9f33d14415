#pragma once
// VRVideoControl: a room of video panels (VRVideo below it) that the child starts by looking
// at them, one at a time, over an optional looping background sound. Only the VR back button
// leaves. Switching any panel off stops every routine of the shared scheduler, the background
// loop's included, as the panels always have.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class AudioSource;
class GameObject;
class VRVideo;

class VRVideoControl : public Component {
public:
    std::string arScene;
    float loopDelay = 0.f;
    Ref<AudioSource> audioSource;  // may be none

    GameObject* mainCamera() const { return mainCamera_.get(); }
    const std::vector<Ref<VRVideo>>& videoArray() const { return videoArray_; }

    void OnComplete();
    void TurnOffCurrentVideo();

    void Awake() override;
    void Start() override;

private:
    Routine StartRoom();
    static Routine BackgroundLoop(Ref<VRVideoControl> self);
    void Back();

    Ref<GameObject> mainCamera_;
    std::vector<Ref<VRVideo>> videoArray_;
};

}  // namespace lp

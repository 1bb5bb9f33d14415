#pragma once
// VRManager: runs a simple VR scene. It shows the VR back button, starts the narration timeline
// after timeBeforeVO, and replays the scene timeAfterVO after the narration ends (never when
// that is negative). The back button fades sounds and screen out and returns to arScene.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class PlayableDirector;

class VRManager : public Component {
public:
    std::string arScene;
    float timeBeforeVO = 0.f;
    float timeAfterVO = -1.f;

    PlayableDirector* director() const { return director_.get(); }

    void Start() override;

private:
    Routine StartScene();
    void Back();

    Ref<PlayableDirector> director_;
};

}  // namespace lp

#pragma once
// EarthVR: the Earth scene. After the scene's own fade-in it shows the VR back button, starts
// the narration after timeBeforeVO and replays the scene timeAfterVO after it has ended (never
// when that is negative). The narration calls PlayAmbiance. The back button stops sounds,
// narration and its watch, fades out and returns to arScene.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class PlayableDirector;

class EarthVR : public Component {
public:
    std::string arScene;
    float timeBeforeVO = 0.f;
    std::string ambiance;  // audio item
    float timeAfterVO = -1.f;

    PlayableDirector* director() const { return director_.get(); }
    RoutineHandle loop() const { return loop_; }

    void PlayAmbiance();

    void Start() override;

private:
    Routine StartScene();
    void Back();

    Ref<PlayableDirector> director_;
    RoutineHandle loop_;
};

}  // namespace lp

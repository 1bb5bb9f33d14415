#pragma once
// CaveVRExperience: the cave scene. It starts the cave's music and drip loop, shows the VR back
// button and plays the narration at once; the narration calls StartDrip and GrowStalactite.
// timeAfterVO after the narration it replays the scene (looping) or returns to arScene; with a
// negative timeAfterVO it stays until the back button is clicked.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class CaveVRStalactite;
class PlayableDirector;

class CaveVRExperience : public Component {
public:
    Ref<PlayableDirector> director;
    std::string arScene;
    float timeAfterVO = -1.f;
    bool looping = false;

    const std::vector<Ref<CaveVRStalactite>>& caveVRStalactites() const { return caveVRStalactites_; }
    RoutineHandle loop() const { return loop_; }

    void StartDrip();
    void GrowStalactite();

    void Awake() override;
    void Start() override;

private:
    Routine StartScene();
    static Routine GrowEach(Ref<CaveVRExperience> self);
    void Back();

    std::vector<Ref<CaveVRStalactite>> caveVRStalactites_;
    RoutineHandle loop_;
};

}  // namespace lp

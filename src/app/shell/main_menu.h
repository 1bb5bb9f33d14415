#pragma once
// MainMenu: the simpler menu. GoToAR shows a warning for 5 seconds, then the loading panel, and
// loads arScene; its buttons load scenes at once.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class GameObject;

class MainMenu : public Component {
public:
    std::string arScene;
    Ref<GameObject> loadingPanel;
    Ref<GameObject> arWarningPanel;

    void GoToAR();
    void LoadScene(std::string scene);
    void SetMode(bool fullScreen);  // stereo unless full screen; mixed mode stays as it was

private:
    Routine WarnThenLoad();
};

// photoInstructionsManager: the photo booth's instructions, whose button goes on to the booth.
class photoInstructionsManager : public Component {
public:
    void gotoScene(std::string scene);
};

}  // namespace lp

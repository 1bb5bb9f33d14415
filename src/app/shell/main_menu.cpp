/*
 * Turns menu buttons into scene loads made straight through the runtime's scene manager, with no
 * fade between. The AR path runs as a coroutine so that it can wait between its warning and the
 * load, while the plain scene buttons play the menu sound and ask for the scene within the call.
 * The registrations at the end make the methods callable by name.
 */
#include "app/shell/main_menu.h"

#include <utility>

#include "app/shell/menu_sound.h"
#include "app/vr/xr_helper.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

// Returns at once; the warning, the wait and the load happen inside the coroutine.
void MainMenu::GoToAR() { StartCoroutine(WarnThenLoad()); }

Routine MainMenu::WarnThenLoad() {
    if (GameObject* warning = arWarningPanel.get()) warning->SetActive(true);
    co_await WaitSeconds(5);
    // The Ref is read again after the wait, since the panel may have gone meanwhile. A missing
    // panel skips its own step and the scene still loads.
    if (GameObject* warning = arWarningPanel.get()) warning->SetActive(false);
    if (GameObject* panel = loadingPanel.get()) panel->SetActive(true);
    Runtime::Current().scenes().LoadScene(arScene);
}

void MainMenu::LoadScene(std::string scene) {
    PlayMenuButtonSound();
    Runtime::Current().scenes().LoadScene(std::move(scene));
}

void MainMenu::SetMode(bool fullScreen) { XRHelper::SetStereoMode(!fullScreen); }

void photoInstructionsManager::gotoScene(std::string scene) {
    PlayMenuButtonSound();
    Runtime::Current().scenes().LoadScene(std::move(scene));
}

namespace {
// The registration takes place while this constant is initialised; nothing reads the constant
// afterwards.
[[maybe_unused]] const auto menu = Register<MainMenu>("MainMenu")
    .About("A simpler main menu: a 5-second warning before the AR scene, scene buttons without a fade")
    .Field("arScene", &MainMenu::arScene)
        .About("the AR scene GoToAR loads").Naming(NameOf::Scene)
    .Field("loadingPanel", &MainMenu::loadingPanel)
        .About("the panel shown while the AR scene loads")
    .Field("arWarningPanel", &MainMenu::arWarningPanel)
        .About("the warning shown for 5 seconds before the AR scene loads")
    .Op("GoToAR", &MainMenu::GoToAR)
    .Op("LoadScene", &MainMenu::LoadScene)
        .Naming(NameOf::Scene)
    .Op("SetMode", &MainMenu::SetMode);

[[maybe_unused]] const auto instructions = Register<photoInstructionsManager>("photoInstructionsManager")
    .About("The photo booth's instructions: its button loads the booth's scene")
    .Op("gotoScene", &photoInstructionsManager::gotoScene)
        .Naming(NameOf::Scene);
}  // namespace

}  // namespace lp

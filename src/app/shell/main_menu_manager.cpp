/*
 * Takes the player from the menu into AR by way of a display mode and a background load.
 * SelectMode measures the screen and either stops at the mode panel or carries on through SetMode
 * and GoToAR by itself. GoToAR raises the loading panel and starts LoadInStages, which polls the
 * load once a frame, changes the picture through ShowPicture and lets the new scene take over at
 * the last stage. LoadScene is the separate way out for other buttons, behind the screen fade.
 */
#include "app/shell/main_menu_manager.h"

#include <cmath>
#include <utility>

#include "app/shell/menu_sound.h"
#include "app/shell/screen_fade.h"
#include "app/vr/xr_helper.h"
#include "platform/engine/global.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/ui/image.h"

namespace lp {

namespace {
// Kept outside the component because a menu goes away with its scene, and the next one has to find
// what the last one set.
struct MenuVisits {
    bool fadeInOnStart = false;
};
}  // namespace

bool& MainMenuManager::fadeInOnStart() { return Global<MenuVisits>().fadeInOnStart; }

void MainMenuManager::Start() {
    if (fadeInOnStart())
        if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeIn();
    // Set only after the test above, so that the first menu reads false and later ones read true.
    fadeInOnStart() = true;
}

void MainMenuManager::SelectMode() {
    const ScreenState& screen = Runtime::Current().screen();
    // Pixels over dots per inch give inches. A 2400 x 1080 screen at 400 dpi is 6 by 2.7 inches, a
    // diagonal of about 6.58, which is under 6.9 and brings up the mode panel; 2560 x 1600 at 320
    // dpi is 8 by 5 inches, about 9.43, and goes straight to AR.
    const float widthInches = static_cast<float>(screen.width) / screen.dpi;
    const float heightInches = static_cast<float>(screen.height) / screen.dpi;
    const float diagonal = std::sqrt(widthInches * widthInches + heightInches * heightInches);
    if (diagonal < maxPhoneDiagonal) {
        if (GameObject* panel = modePanel.get()) panel->SetActive(true);
        return;
    }
    SetMode(false);
    GoToAR();
}

void MainMenuManager::SetMode(bool headset) {
    // Both switches are written, so a mixed mode chosen earlier does not linger.
    XRHelper::SetMixedMode(false);
    XRHelper::SetStereoMode(headset);
}

void MainMenuManager::SetMode() {
    XRHelper::SetStereoMode(true);
    XRHelper::SetMixedMode(true);
}

void MainMenuManager::GoToAR() {
    if (GameObject* panel = loadingPanel.get()) panel->SetActive(true);
    Runtime::Current().screen().sleepTimeout = SleepTimeout::NeverSleep;
    StartCoroutine(LoadInStages(arScene));
}

void MainMenuManager::LoadScene(std::string scene) {
    // The sound comes first because, without a screen fade, the scene load is asked for inside the
    // next call.
    PlayMenuButtonSound();
    FadeOutAndLoad(scene);
}

// The picture authored on `image` stays until stage1; index 0 of textures is never shown.
Routine MainMenuManager::LoadInStages(std::string scene) {
    // Gives the loading panel that GoToAR has just switched on a frame before the load begins.
    co_await NextFrame();
    const std::shared_ptr<AsyncOperation> load = Runtime::Current().scenes().LoadSceneAsync(std::move(scene));
    // Holds the new scene back until stage3. That stage must be a progress the load can reach
    // while held, or activation is never allowed.
    load->allowSceneActivation = false;
    // A failed load has to end the loop too, as it might never count as done.
    while (!load->isDone() && !load->failed()) {
        const float progress = load->progress();
        // The highest stage is tested first, so a load that jumps from 0.2 to 0.8 between two
        // frames shows picture 3 at once and skips 1 and 2.
        if (progress >= stage3) {
            ShowPicture(3);
            load->allowSceneActivation = true;
        } else if (progress >= stage2) {
            ShowPicture(2);
        } else if (progress >= stage1) {
            ShowPicture(1);
        }
        co_await NextFrame();
    }
}

void MainMenuManager::ShowPicture(size_t index) {
    Image* picture = image.get();
    // With too few pictures the one on show stays: three textures have indexes 0 to 2, so picture
    // 3 changes nothing.
    if (picture && index < textures.size()) picture->sprite = textures[index];
}

namespace {
[[maybe_unused]] const auto registration = Register<MainMenuManager>("MainMenuManager")
    .About("The main menu: chooses the display mode by screen size (or by the mode panel) and loads the AR scene "
           "behind a loading picture that changes with the load's progress")
    .Field("arScene", &MainMenuManager::arScene)
        .About("the AR scene GoToAR loads").Naming(NameOf::Scene)
    .Field("loadingPanel", &MainMenuManager::loadingPanel)
        .About("the panel shown while the AR scene loads")
    .Field("modePanel", &MainMenuManager::modePanel)
        .About("the panel with the display-mode buttons, shown on phone-sized screens")
    .Field("maxPhoneDiagonal", &MainMenuManager::maxPhoneDiagonal)
        .About("screens with a smaller diagonal, in inches, count as phones")
    .Field("image", &MainMenuManager::image)
        .About("the loading picture")
    .Field("textures", &MainMenuManager::textures)
        .About("the loading pictures; 1, 2 and 3 are shown at stage1, stage2 and stage3 (four at least)")
    .Field("stage1", &MainMenuManager::stage1)
        .About("load progress (0 to 1) at which picture 1 shows")
    .Field("stage2", &MainMenuManager::stage2)
        .About("load progress at which picture 2 shows")
    .Field("stage3", &MainMenuManager::stage3)
        .About("load progress at which picture 3 shows and the scene may start")
    .StateProperty("fadeInOnStart", [](const MainMenuManager&) { return MainMenuManager::fadeInOnStart(); })
    .StateProperty("IsStereo", [](const MainMenuManager&) { return XRHelper::IsStereo(); })
    .StateProperty("MixedMode", [](const MainMenuManager&) { return XRHelper::MixedMode(); })
    .Op("SelectMode", &MainMenuManager::SelectMode)
    .Op("SetMode", static_cast<void (MainMenuManager::*)(bool)>(&MainMenuManager::SetMode))
    .Op("SetMode", static_cast<void (MainMenuManager::*)()>(&MainMenuManager::SetMode))
    .Op("GoToAR", &MainMenuManager::GoToAR)
    .Op("LoadScene", &MainMenuManager::LoadScene)
        .Naming(NameOf::Scene);
}  // namespace

}  // namespace lp

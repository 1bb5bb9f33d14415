/*
 * Offers buttons a direct scene load and one that goes through the shared FadeOutAndLoad. Neither
 * plays the menu button sound, unlike the LoadScene of the menus, and without a screen fade both
 * ask for the scene at once.
 */
#include "app/shell/simple_scene_load.h"

#include <utility>

#include "app/shell/menu_sound.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

void SimpleSceneLoad::LoadScene(std::string scene) { Runtime::Current().scenes().LoadScene(std::move(scene)); }

void SimpleSceneLoad::LoadSceneFadeOut(std::string scene) { FadeOutAndLoad(scene); }

namespace {
[[maybe_unused]] const auto registration = Register<SimpleSceneLoad>("SimpleSceneLoad")
    .About("Loads a scene for a button: at once, or after the screen has faded out")
    .Op("LoadScene", &SimpleSceneLoad::LoadScene)
        .Naming(NameOf::Scene)
    .Op("LoadSceneFadeOut", &SimpleSceneLoad::LoadSceneFadeOut)
        .Naming(NameOf::Scene);
}  // namespace

}  // namespace lp

/*
 * Funnels the menu's choices into gotoScene: the two numbered variants only build a scene name
 * with their family's prefix, so the button sound and the load happen in one place.
 */
#include "app/shell/experiment_menu_manager.h"

#include <utility>

#include "app/shell/menu_sound.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

// Pads to two digits and never cuts: 7 gives "07", 12 gives "12" and 100 gives "100". The number
// is not checked against the scenes that exist.
std::string ExperimentMenuManager::NumberedScene(const std::string& family, int number) {
    return family + (number <= 9 ? "0" : "") + std::to_string(number);
}

void ExperimentMenuManager::gotoARScene(int number) { gotoScene(NumberedScene("Orvalen_", number)); }

void ExperimentMenuManager::gotoARSceneChemestry(int number) { gotoScene(NumberedScene("Zolvith_", number)); }

void ExperimentMenuManager::gotoScene(std::string scene) {
    PlayMenuButtonSound();
    Runtime::Current().scenes().LoadScene(std::move(scene));
}

namespace {
[[maybe_unused]] const auto registration = Register<ExperimentMenuManager>("ExperimentMenuManager")
    .About("The experiment menu: loads the numbered experiment scenes (Orvalen_NN, Zolvith_NN) or a named scene")
    .Op("gotoARScene", &ExperimentMenuManager::gotoARScene)
    .Op("gotoARSceneChemestry", &ExperimentMenuManager::gotoARSceneChemestry)
    .Op("gotoScene", &ExperimentMenuManager::gotoScene)
        .Naming(NameOf::Scene);
}  // namespace

}  // namespace lp

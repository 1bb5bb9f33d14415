#pragma once
// ExperimentMenuManager: the experiment menu's buttons load the numbered AR scenes of the two
// experiment families ("Orvalen_07", "Zolvith_12") or a named scene, each with the button sound.
#include <string>

#include "platform/engine/component.h"

namespace lp {

class ExperimentMenuManager : public Component {
public:
    void gotoARScene(int number);
    void gotoARSceneChemestry(int number);
    void gotoScene(std::string scene);

    // "<family>0<n>" up to 9, "<family><n>" from 10 on.
    static std::string NumberedScene(const std::string& family, int number);
};

}  // namespace lp

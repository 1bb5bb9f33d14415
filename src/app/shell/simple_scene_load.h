#pragma once
// SimpleSceneLoad: a button's way to another scene, at once or behind a fade-out.
#include <string>

#include "platform/engine/component.h"

namespace lp {

class SimpleSceneLoad : public Component {
public:
    void LoadScene(std::string scene);
    void LoadSceneFadeOut(std::string scene);
};

}  // namespace lp

#pragma once
// SceneSwitch: loads a scene by name when an authored event (a button) asks, for menus that only
// lead elsewhere.
#include <string>

#include "platform/engine/component.h"

namespace lp {

class SceneSwitch : public Component {
public:
    void LoadScene(const std::string& name);
};

}  // namespace lp

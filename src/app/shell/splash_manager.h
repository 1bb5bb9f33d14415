#pragma once
// splashManager: the splash screen. Its overlay fades away over 0.5 s, comes back over 1 s from
// 2 s on, and at 4 s the next scene loads.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class GameObject;

class splashManager : public Component {
public:
    Ref<GameObject> fade;  // the overlay: an object with a UI Image
    std::string scene;

    void startFade();

    void Start() override;

private:
    Routine Show();
};

}  // namespace lp

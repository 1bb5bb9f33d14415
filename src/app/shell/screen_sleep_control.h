#pragma once
// ScreenSleepControl: keeps the screen from sleeping while its scene runs.
#include "platform/engine/component.h"

namespace lp {

class ScreenSleepControl : public Component {
public:
    void Start() override;
};

}  // namespace lp

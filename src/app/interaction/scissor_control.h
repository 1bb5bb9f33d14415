#pragma once
// scissorControl: rocks its object back and forth about z while enabled; disabled, it stops and
// stands upright.
#include "platform/engine/component.h"

namespace lp {

class scissorControl : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace lp

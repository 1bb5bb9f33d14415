#pragma once
// Scripted: a component whose hooks are set by the test, for cases a fixed recorder cannot show.
#include <functional>

#include "platform/engine/component.h"

namespace lp::test {

class Scripted : public Component {
public:
    std::function<void(Scripted&)> onAwake, onStart, onUpdate, onLateUpdate, onDestroy;
    void Awake() override { if (onAwake) onAwake(*this); }
    void Start() override { if (onStart) onStart(*this); }
    void Update() override { if (onUpdate) onUpdate(*this); }
    void LateUpdate() override { if (onLateUpdate) onLateUpdate(*this); }
    void OnDestroy() override { if (onDestroy) onDestroy(*this); }
};

}  // namespace lp::test

#pragma once
// Button: a UI element that raises its click events when pressed (a tap, a mouse click, the
// scenario runner's click step). A disabled or non-interactable button ignores presses.
#include "platform/engine/authored_event.h"
#include "platform/engine/component.h"

namespace lp {

class Button : public Component {
public:
    AuthoredEvent onClick;
    bool interactable = true;

    // Returns whether the press was taken.
    bool Press();
};

}  // namespace lp

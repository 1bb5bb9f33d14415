#pragma once
// Button: a UI element that raises its click events when pressed (a tap, a mouse click, the
// scenario runner's click step). A disabled or non-interactable button ignores presses.
// It tints its target graphic (its own object's Graphic unless set) by its state: the colour
// of the state multiplies the graphic's own. Whatever moves the pointer (the player's mouse,
// a touch) keeps pointerOver and pointerDown up to date.
#include "platform/engine/authored_event.h"
#include "platform/engine/component.h"
#include "platform/engine/math/color.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/graphic.h"

namespace lp {

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Button : public Component {
public:
    AuthoredEvent onClick;
    bool interactable = true;

    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white;
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1.f};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1.f};
    Color disabledColor{0.75f, 0.75f, 0.75f, 0.5f};

    bool pointerOver = false;
    bool pointerDown = false;

    // Returns whether the press was taken.
    bool Press();

    SelectionState state() const;
    Color tint() const;
    // targetGraphic, or the Graphic on this object when it is not set.
    Graphic* tinted() const;
};

}  // namespace lp

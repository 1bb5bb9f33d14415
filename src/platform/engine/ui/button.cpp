/*
 * Turns a button's flags into a press result and a colour. state() reads interactable and the two
 * pointer flags, tint() maps that state to a colour, and tinted() finds the graphic the colour is
 * meant for. Press() does not look at the pointer flags, so a press can be raised without any
 * pointer.
 */
#include "platform/engine/registry.h"
#include "platform/engine/ui/button.h"

#include "platform/engine/game_object.h"

namespace lp {

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

// The order of the checks sets the priority: not interactable beats held, and held beats hovered,
// so a button with both pointer flags set reports Pressed.
SelectionState Button::state() const {
    if (!interactable) return SelectionState::Disabled;
    if (pointerDown) return SelectionState::Pressed;
    if (pointerOver) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Color Button::tint() const {
    switch (state()) {
        case SelectionState::Normal: return normalColor;
        case SelectionState::Highlighted: return highlightedColor;
        case SelectionState::Pressed: return pressedColor;
        case SelectionState::Disabled: return disabledColor;
    }
    // Reached only if state() yields a value outside the enum; it gives every path a return value.
    return normalColor;
}

// Callers must expect null when no target is set and the object has no Graphic.
Graphic* Button::tinted() const {
    if (targetGraphic.set()) return targetGraphic.get();
    return GetComponent<Graphic>();
}

namespace {
[[maybe_unused]] const auto registration = Register<Button>("Button")
    .About("A UI element that does something when tapped or clicked")
    .Field("onClick", &Button::onClick)
        .About("the calls made when it is pressed")
    .Field("interactable", &Button::interactable)
        .About("false: it ignores presses and shows disabledColor")
    .Field("targetGraphic", &Button::targetGraphic)
        .About("the element tinted by its state (its own Image or Text when none)")
    .Field("normalColor", &Button::normalColor)
        .About("tint while nothing is over it")
    .Field("highlightedColor", &Button::highlightedColor)
        .About("tint while the pointer is over it")
    .Field("pressedColor", &Button::pressedColor)
        .About("tint while it is held down")
    .Field("disabledColor", &Button::disabledColor)
        .About("tint while it is not interactable")
    .Op("Press", &Button::Press);
}  // namespace

}  // namespace lp

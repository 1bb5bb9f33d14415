#include "platform/engine/registry.h"
#include "platform/engine/ui/button.h"

#include "platform/engine/game_object.h"

namespace lp {

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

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
    return normalColor;
}

Graphic* Button::tinted() const {
    if (targetGraphic.set()) return targetGraphic.get();
    return GetComponent<Graphic>();
}

namespace {
[[maybe_unused]] const auto registration = Register<Button>("Button")
    .Field("onClick", &Button::onClick)
    .Field("interactable", &Button::interactable)
    .Field("targetGraphic", &Button::targetGraphic)
    .Field("normalColor", &Button::normalColor)
    .Field("highlightedColor", &Button::highlightedColor)
    .Field("pressedColor", &Button::pressedColor)
    .Field("disabledColor", &Button::disabledColor)
    .Op("Press", &Button::Press);
}  // namespace

}  // namespace lp

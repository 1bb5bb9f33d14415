#include "platform/engine/registry.h"
#include "platform/engine/ui/button.h"

#include "platform/engine/game_object.h"

namespace lp {

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

namespace {
[[maybe_unused]] const auto registration = Register<Button>("Button")
    .Field("onClick", &Button::onClick)
    .Field("interactable", &Button::interactable)
    .Op("Press", &Button::Press);
}  // namespace

}  // namespace lp

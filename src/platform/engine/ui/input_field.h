#pragma once
// InputField: a one-line text entry. Setting the text (typing, or the scenario runner's type
// step) raises onValueChanged; EndEdit raises onEndEdit. It shows its text (or, while that is
// empty, the placeholder) in its own box, and while focused a caret before the character at
// caretPosition (counted in characters, not bytes).
#include <string>

#include "platform/engine/authored_event.h"
#include "platform/engine/component.h"
#include "platform/engine/math/color.h"

namespace lp {

class InputField : public Component {
public:
    std::string text;
    bool interactable = true;
    bool isPassword = false;  // shown masked by the renderer
    AuthoredEvent onValueChanged;
    AuthoredEvent onEndEdit;

    std::string placeholder;
    int fontSize = 14;
    Color textColor{0.2f, 0.2f, 0.2f, 1.f};
    Color placeholderColor{0.2f, 0.2f, 0.2f, 0.5f};

    // Set by whatever types into the field (the player's keyboard).
    bool isFocused = false;
    int caretPosition = 0;

    void SetText(const std::string& value);
    void EndEdit() { onEndEdit.Invoke(); }
};

}  // namespace lp

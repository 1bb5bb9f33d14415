#pragma once
// InputField: a one-line text entry. Setting the text (typing, or the scenario runner's type
// step) raises onValueChanged; EndEdit raises onEndEdit.
#include <string>

#include "platform/engine/authored_event.h"
#include "platform/engine/component.h"

namespace lp {

class InputField : public Component {
public:
    std::string text;
    bool interactable = true;
    bool isPassword = false;  // shown masked by the renderer
    AuthoredEvent onValueChanged;
    AuthoredEvent onEndEdit;

    void SetText(const std::string& value);
    void EndEdit() { onEndEdit.Invoke(); }
};

}  // namespace lp

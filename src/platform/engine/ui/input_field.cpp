/*
 * Changes a field's text and notifies its listeners. SetText raises onValueChanged, while
 * assigning the public text member directly raises nothing. Focus and caret are left to whatever
 * does the typing.
 */
#include "platform/engine/ui/input_field.h"

#include "platform/engine/registry.h"

namespace lp {

void InputField::SetText(const std::string& value) {
    // Setting the same text again raises no event, so a handler that writes back the current value
    // does not call itself endlessly.
    if (text == value) return;
    // Stored before the event is raised, so that handlers read the new text.
    text = value;
    onValueChanged.Invoke();
}

namespace {
[[maybe_unused]] const auto registration = Register<InputField>("InputField")
    .About("A one-line text entry")
    .Field("text", &InputField::text)
        .About("what is typed in it")
    .Field("interactable", &InputField::interactable)
        .About("false: it cannot be typed into")
    .Field("isPassword", &InputField::isPassword)
        .About("show the text masked")
    .Field("onValueChanged", &InputField::onValueChanged)
        .About("the calls made whenever the text changes")
    .Field("onEndEdit", &InputField::onEndEdit)
        .About("the calls made when typing ends (Enter)")
    .Field("placeholder", &InputField::placeholder)
        .About("shown, greyed, while the text is empty")
    .Field("fontSize", &InputField::fontSize)
        .About("in canvas units (pixels)")
    .Field("textColor", &InputField::textColor)
        .About("the colour of the text")
    .Field("placeholderColor", &InputField::placeholderColor)
        .About("the colour of the placeholder")
    .Op("SetText", &InputField::SetText)
    .Op("EndEdit", &InputField::EndEdit);
}  // namespace

}  // namespace lp

#include "platform/engine/ui/input_field.h"

#include "platform/engine/registry.h"

namespace lp {

void InputField::SetText(const std::string& value) {
    if (text == value) return;
    text = value;
    onValueChanged.Invoke();
}

namespace {
[[maybe_unused]] const auto registration = Register<InputField>("InputField")
    .Field("text", &InputField::text)
    .Field("interactable", &InputField::interactable)
    .Field("isPassword", &InputField::isPassword)
    .Field("onValueChanged", &InputField::onValueChanged)
    .Field("onEndEdit", &InputField::onEndEdit)
    .Field("placeholder", &InputField::placeholder)
    .Field("fontSize", &InputField::fontSize)
    .Field("textColor", &InputField::textColor)
    .Field("placeholderColor", &InputField::placeholderColor)
    .Op("SetText", &InputField::SetText)
    .Op("EndEdit", &InputField::EndEdit);
}  // namespace

}  // namespace lp

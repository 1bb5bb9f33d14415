/*
 * Registers Text on top of the Graphic base; content can reach the label both as the text field
 * and through the SetText operation.
 */
#include "platform/engine/ui/text.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<Text>("Text")
    .About("A UI label")
    .Base<Graphic>()
    .Field("text", &Text::text)
        .About("what it says")
    .Op("SetText", &Text::SetText)
    .Field("fontSize", &Text::fontSize)
        .About("in canvas units (pixels)")
    .Field("alignment", &Text::alignment)
        .About("where the text sits in its box");
}  // namespace

}  // namespace lp

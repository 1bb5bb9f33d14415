#include "platform/engine/ui/text.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<Text>("Text")
    .Base<Graphic>()
    .Field("text", &Text::text)
    .Op("SetText", &Text::SetText)
    .Field("fontSize", &Text::fontSize)
    .Field("alignment", &Text::alignment);
}  // namespace

}  // namespace lp

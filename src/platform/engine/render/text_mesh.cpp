#include "platform/engine/render/text_mesh.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<TextMesh>("TextMesh")
    .Field("text", &TextMesh::text)
    .Op("SetText", &TextMesh::SetText)
    .Field("color", &TextMesh::color)
    .Field("fontSize", &TextMesh::fontSize)
    .Field("characterSize", &TextMesh::characterSize)
    .Field("anchor", &TextMesh::anchor);
}  // namespace

}  // namespace lp

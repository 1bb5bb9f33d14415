#include "platform/engine/render/text_mesh.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<TextMesh>("TextMesh")
    .About("Text standing in the scene (3D text), read from the object's -z side")
    .Field("text", &TextMesh::text)
        .About("what it says")
    .Op("SetText", &TextMesh::SetText)
    .Field("color", &TextMesh::color)
        .About("the text's colour")
    .Field("fontSize", &TextMesh::fontSize)
        .About("the glyphs' size in the font, 0 for the font's own")
    .Field("characterSize", &TextMesh::characterSize)
        .About("scales the glyphs in the scene")
    .Field("anchor", &TextMesh::anchor)
        .About("where the text sits around the object's origin");
}  // namespace

}  // namespace lp

/*
 * Registers MeshRenderer during static initialisation, with Renderer as its base and mesh as the
 * field added here; nothing reads the variable, hence maybe_unused.
 */
#include "platform/engine/render/mesh_renderer.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration =
    Register<MeshRenderer>("MeshRenderer")
        .About("Draws a shape or a model file with a material")
        .Base<Renderer>()
        .Field("mesh", &MeshRenderer::mesh)
            .About("the shape: a model file or a built-in one (builtin:quad lies in the object's x-y plane, facing -z; "
                   "euler [90, 0, 0] lays it on a page)");
}  // namespace

}  // namespace lp

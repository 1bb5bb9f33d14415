#include "platform/engine/render/mesh_renderer.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration =
    Register<MeshRenderer>("MeshRenderer").Base<Renderer>().Field("mesh", &MeshRenderer::mesh);
}  // namespace

}  // namespace lp

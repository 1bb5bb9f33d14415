#include "platform/engine/render/renderer.h"

#include "platform/engine/registry.h"

namespace lp {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    ownMaterial_ = false;
}

const std::shared_ptr<Material>& Renderer::material() {
    if (!ownMaterial_) {
        material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        ownMaterial_ = true;
    }
    return material_;
}

namespace {
[[maybe_unused]] const auto registration = Register<Renderer>("Renderer")
    .About("What every drawn component shares")
    .Property("material", [](const Renderer& r) { return r.sharedMaterial(); },
              [](Renderer& r, const std::shared_ptr<Material>& m) { r.SetSharedMaterial(m); })
        .About("how the surface is shaded: a material file (colour, picture, shader)")
    .Field("sortingOrder", &Renderer::sortingOrder)
        .About("among flat renderers, a higher one draws later, over a lower one");
}  // namespace

}  // namespace lp

#pragma once
// Renderer: what every drawn component shares. Drawn while enabled on an active object. Its
// material is shared (an asset, or one given in code) until material() is first called, which
// gives this renderer its own copy: colour and property changes made through it stay on this
// renderer.
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/render/material.h"

namespace lp {

class Renderer : public Component {
public:
    int sortingOrder = 0;  // higher draws later among flat renderers

    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    // Replaces the material (and drops this renderer's own copy, if it had one).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }
    // This renderer's own material: a copy of the shared one (or a plain white one when there
    // is none) made on the first call, the same object afterwards.
    const std::shared_ptr<Material>& material();
    bool hasOwnMaterial() const { return ownMaterial_; }

private:
    std::shared_ptr<Material> material_;
    bool ownMaterial_ = false;
};

}  // namespace lp

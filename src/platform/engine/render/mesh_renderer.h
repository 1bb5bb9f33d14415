#pragma once
// MeshRenderer: draws a mesh with its material at its object's transform.
#include <memory>

#include "platform/engine/render/mesh.h"
#include "platform/engine/render/renderer.h"

namespace lp {

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
};

}  // namespace lp

#pragma once
// MeshData: a mesh's triangles on the CPU, in the engine's left-handed space, front faces
// wound clockwise as seen from outside. Each part draws its own range of indices with its
// base colour and texture (a glTF primitive, an OBJ material).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/texture.h"

namespace lp::render {

struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

struct MeshPart {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    Color baseColor = Color::white;
    std::shared_ptr<Texture> baseTexture;  // none: the material's (or plain colour)
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<MeshPart> parts;
};

// The built-in shapes, one unit across, centred on the origin.
MeshData BuiltinMesh(PrimitiveType type);

// Vertices whose normal is zero get the area-weighted average of their triangles' normals.
void FillMissingNormals(MeshData& mesh);

}  // namespace lp::render

#pragma once
// Reads a mesh file into MeshData: glTF 2.0 (.gltf with its buffers and pictures, or .glb) and
// Wavefront OBJ (with its MTL materials). Both are right-handed with counter-clockwise front
// faces; they come out mirrored in x into the engine's left-handed space, so what faces +z in
// the file faces the object's forward.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/render/mesh_data.h"

namespace lp {
class Mesh;
}

namespace lp::render {

// False, with the reason, for a file that is missing, damaged or has no triangles.
bool LoadGltf(const std::filesystem::path& file, bool binary, MeshData& out, std::string* error);
bool LoadObj(const std::filesystem::path& file, MeshData& out, std::string* error);

// A content mesh's file, read by its format; false with the reason when it cannot be drawn.
// Paths resolve in the current runtime's content.
bool LoadMeshFile(const Mesh& mesh, MeshData& out, std::string* error);

// A picture from a mesh file as a texture (rows turned to run from the bottom).
std::shared_ptr<Texture> TextureFromImage(int width, int height, const uint8_t* rgbaTopFirst);

}  // namespace lp::render

/*
 * Picks the reader for a mesh by its format string, after resolving its path in the current
 * runtime's assets; an exception thrown on the way becomes a false result with its message in
 * `error`.
 */
#include "platform/render/mesh_files.h"

#include <exception>

#include "platform/engine/current.h"
#include "platform/engine/asset_database.h"
#include "platform/engine/render/mesh.h"

namespace lp::render {

bool LoadMeshFile(const Mesh& mesh, MeshData& out, std::string* error) {
    try {
        const std::filesystem::path file = CurrentAssets().Resolve(mesh.path);
        if (mesh.format == "obj") return LoadObj(file, out, error);
        if (mesh.format == "gltf" || mesh.format == "glb") return LoadGltf(file, mesh.format == "glb", out, error);
        if (error) *error = "not a mesh format the renderer reads";
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return false;
}

}  // namespace lp::render

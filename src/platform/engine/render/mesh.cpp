/*
 * Makes mesh descriptions without reading geometry. LoadAsset sends "builtin:" paths to Primitive
 * and takes anything else as a file, which is checked by extension first and existence second;
 * both routes only fill in the format, and the built-in one the primitive too.
 */
#include "platform/engine/render/mesh.h"

#include <utility>

#include "platform/engine/asset_database.h"

namespace lp {

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
    auto mesh = std::make_shared<Mesh>();
    mesh->primitive = type;
    mesh->format = "builtin";
    return mesh;
}

std::shared_ptr<Mesh> Mesh::LoadAsset(AssetDatabase& db, const std::string& path) {
    if (path.starts_with(kBuiltinPrefix)) {
        static constexpr std::pair<std::string_view, PrimitiveType> kShapes[] = {
            {"cube", PrimitiveType::Cube}, {"quad", PrimitiveType::Quad}, {"sphere", PrimitiveType::Sphere},
            {"insideSphere", PrimitiveType::InsideSphere}};
        // What follows the prefix must match a table name exactly: "builtin:cube" leaves "cube",
        // while "builtin:Cube" throws.
        const std::string_view shape = std::string_view(path).substr(kBuiltinPrefix.size());
        for (const auto& [name, type] : kShapes)
            if (shape == name) return Primitive(type);
        throw AssetError("unknown built-in mesh \"" + path + "\" (expected builtin:cube, builtin:quad, builtin:sphere or builtin:insideSphere)");
    }
    const size_t dot = path.find_last_of('.');
    // The comparison is case-sensitive, so "a.GLB" is refused; a path without a dot gets an empty
    // extension and is refused too.
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (extension != "gltf" && extension != "glb" && extension != "obj")
        throw AssetError("\"" + path + "\" is not a mesh file (expected .gltf, .glb or .obj)");
    if (!db.Exists(path)) throw AssetError("missing file \"" + path + "\"");
    auto mesh = std::make_shared<Mesh>();
    mesh->format = extension;
    return mesh;
}

}  // namespace lp

#pragma once
// Mesh: the shape a mesh renderer draws. From content, a glTF (.gltf, .glb) or OBJ file, whose
// existence is checked here and whose geometry the renderer reads; or a built-in shape named
// "builtin:cube", "builtin:quad", "builtin:sphere" or "builtin:insideSphere", which needs no
// file. Built-in shapes are one unit across, centred on the origin (the quad faces -z, in the xy
// plane). The inside sphere faces its centre: a 360-degree picture or video around a viewer
// there, the picture's middle straight ahead along +z.
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/asset.h"

namespace lp {

enum class PrimitiveType { None, Cube, Quad, Sphere, InsideSphere };

class Mesh : public Asset {
public:
    static constexpr const char* kFileKind = "model (.gltf, .glb, .obj) or builtin:cube, builtin:quad, builtin:sphere, builtin:insideSphere";  // for `lumipage types`
    static constexpr std::string_view kBuiltinPrefix = "builtin:";

    PrimitiveType primitive = PrimitiveType::None;  // None for a mesh file
    std::string format;                             // "gltf", "glb", "obj" or "builtin"

    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);
    static std::shared_ptr<Mesh> LoadAsset(AssetDatabase& db, const std::string& path);
};

}  // namespace lp

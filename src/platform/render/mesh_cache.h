#pragma once
// MeshCache: the GL buffers behind each engine Mesh, made the first time it is drawn. Built-in
// shapes are made once and shared by every mesh of that shape. A mesh file that cannot be read
// warns once, naming the file; it then draws nothing.
#include <epoxy/gl.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/mesh_data.h"

namespace lp::render {

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    std::vector<MeshPart> parts;
    bool failed = false;
};

class MeshCache {
public:
    // Vertex attribute locations the mesh shader reads.
    static constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kModel = 3;  // the model matrix takes 3-6

    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // Null when the mesh cannot be drawn.
    const GpuMesh* Get(const std::shared_ptr<Mesh>& mesh);
    void Sweep();

private:
    struct FileEntry {
        std::weak_ptr<const Mesh> owner;
        GpuMesh gpu;
    };
    void Build(const Mesh& mesh, GpuMesh& gpu);
    static void Upload(const MeshData& data, GpuMesh& gpu);
    static void Release(GpuMesh& gpu);

    std::array<GpuMesh, 5> builtin_{};  // by PrimitiveType
    std::array<bool, 5> builtinMade_{};
    std::unordered_map<const Mesh*, FileEntry> files_;
    std::unordered_set<std::string> warnedFiles_;
};

}  // namespace lp::render

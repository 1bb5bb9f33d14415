/*
 * Turns a Mesh into GL buffers on first request and hands the same ones back afterwards. Get picks
 * the path: built-in shapes go straight to Upload, while file meshes go through Build, which loads
 * the data first. File entries are keyed by the mesh's address and hold only a weak pointer, so
 * the cache keeps no mesh alive, and Sweep frees the buffers of those that are gone.
 */
#include "platform/render/mesh_cache.h"

#include <cstddef>
#include <exception>

#include "platform/engine/asset_database.h"
#include "platform/engine/current.h"
#include "platform/engine/services/log.h"
#include "platform/render/mesh_files.h"

namespace lp::render {

// Deletes GL objects, so the context that made them must still be current.
MeshCache::~MeshCache() {
    for (GpuMesh& gpu : builtin_) Release(gpu);
    for (auto& [mesh, entry] : files_) Release(entry.gpu);
}

// Resetting to an empty GpuMesh also clears the parts and the failed flag, so the entry can be
// built again.
void MeshCache::Release(GpuMesh& gpu) {
    if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
    if (gpu.vertices) glDeleteBuffers(1, &gpu.vertices);
    if (gpu.indices) glDeleteBuffers(1, &gpu.indices);
    gpu = GpuMesh{};
}

const GpuMesh* MeshCache::Get(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh) return nullptr;
    if (mesh->primitive != PrimitiveType::None) {
        const auto shape = static_cast<size_t>(mesh->primitive);
        if (shape >= builtin_.size()) return nullptr;
        if (!builtinMade_[shape]) {
            Upload(BuiltinMesh(mesh->primitive), builtin_[shape]);
            builtinMade_[shape] = true;
        }
        return &builtin_[shape];
    }
    auto [it, added] = files_.try_emplace(mesh.get());
    FileEntry& entry = it->second;
    // The allocator may give a new mesh the address of a destroyed one. The expired owner reveals
    // this, and the stale buffers are replaced instead of drawn.
    if (!added && entry.owner.expired()) {  // another mesh where a gone one was
        Release(entry.gpu);
        added = true;
    }
    if (added) {
        entry.owner = mesh;
        Build(*mesh, entry.gpu);
    }
    // A failed entry stays in the map, so the file is not read again on each draw.
    return entry.gpu.failed ? nullptr : &entry.gpu;
}

void MeshCache::Build(const Mesh& mesh, GpuMesh& gpu) {
    MeshData data;
    std::string why;
    if (!LoadMeshFile(mesh, data, &why)) {
        gpu.failed = true;
        // insert reports true only for a new path, so several meshes naming one bad file give one
        // warning.
        if (warnedFiles_.insert(mesh.path).second) LogWarning("Cannot draw the mesh \"" + mesh.path + "\": " + why);
        return;
    }
    Upload(data, gpu);
}

void MeshCache::Upload(const MeshData& data, GpuMesh& gpu) {
    gpu.parts = data.parts;
    glGenVertexArrays(1, &gpu.vao);
    // Bound first, because the vertex array records the index buffer binding and the attribute
    // setup that follow.
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(kUv);
    glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // The model matrix comes per instance from the renderer's instance buffer, pointed at per draw.
    for (GLuint column = 0; column < 4; ++column) {
        // A matrix attribute takes one location per column, here 3 to 6, and a divisor of 1
        // advances it per instance rather than per vertex.
        glEnableVertexAttribArray(kModel + column);
        glVertexAttribDivisor(kModel + column, 1);
    }
    // Unbound so that later buffer binds cannot change this mesh's recorded state.
    glBindVertexArray(0);
}

void MeshCache::Sweep() {
    for (auto it = files_.begin(); it != files_.end();) {
        if (it->second.owner.expired()) {
            Release(it->second.gpu);
            // erase returns the next entry, so the iterator must not be advanced as well.
            it = files_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace lp::render

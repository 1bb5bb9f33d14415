#include <cmath>
#include <numbers>

#include "platform/engine/math/vector3.h"
#include "platform/render/mesh_data.h"

namespace lp::render {

namespace {

Vector3 PositionOf(const MeshVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
Vector3 NormalOf(const MeshVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

MeshVertex Vertex(const Vector3& p, const Vector3& n, float u, float v) {
    return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}};
}

// Appends a triangle wound clockwise as seen from the side its vertex normals face (in a
// left-handed space that is the side where cross(b - a, c - a) points).
void AddTriangle(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c) {
    const Vector3 pa = PositionOf(mesh.vertices[a]);
    const Vector3 facing = Vector3::Cross(PositionOf(mesh.vertices[b]) - pa, PositionOf(mesh.vertices[c]) - pa);
    const Vector3 normal = NormalOf(mesh.vertices[a]) + NormalOf(mesh.vertices[b]) + NormalOf(mesh.vertices[c]);
    if (Vector3::Dot(facing, normal) < 0.f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A square of four vertices from `origin` along `across` (u) and `up` (v), facing `normal`.
void AddSquare(MeshData& mesh, const Vector3& origin, const Vector3& across, const Vector3& up, const Vector3& normal) {
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back(Vertex(origin, normal, 0.f, 0.f));
    mesh.vertices.push_back(Vertex(origin + across, normal, 1.f, 0.f));
    mesh.vertices.push_back(Vertex(origin + across + up, normal, 1.f, 1.f));
    mesh.vertices.push_back(Vertex(origin + up, normal, 0.f, 1.f));
    AddTriangle(mesh, first, first + 1, first + 2);
    AddTriangle(mesh, first, first + 2, first + 3);
}

// Quad and cube faces read upright from outside: u runs to the viewer's right, v up.
void AddCube(MeshData& mesh) {
    struct Face {
        Vector3 normal, right, up;
    };
    // "right" is the viewer's right looking at the face from outside.
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // front, seen from -z
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // back
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // right
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // left
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // top
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // bottom
    };
    for (const Face& f : faces) {
        const Vector3 origin = f.normal * 0.5f - f.right * 0.5f - f.up * 0.5f;
        AddSquare(mesh, origin, f.right, f.up, f.normal);
    }
}

// Latitude rows from the south pole, longitude columns with a repeated seam. Seen from
// outside, u runs to the viewer's right; from inside (an equirectangular picture around
// the viewer) u runs to the right too, its middle straight ahead along +z.
void AddSphere(MeshData& mesh, bool inside) {
    constexpr int kRows = 24, kColumns = 48;
    constexpr float pi = std::numbers::pi_v<float>;
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    for (int row = 0; row <= kRows; ++row) {
        const float v = static_cast<float>(row) / kRows;
        const float polar = pi * (1.f - v);  // from the north pole
        for (int column = 0; column <= kColumns; ++column) {
            const float u = static_cast<float>(column) / kColumns;
            const float around = inside ? pi * (2.f * u - 1.f) : pi * (1.f - 2.f * u);
            const Vector3 direction{std::sin(polar) * std::sin(around), std::cos(polar), std::sin(polar) * std::cos(around)};
            mesh.vertices.push_back(Vertex(direction * 0.5f, inside ? -direction : direction, u, v));
        }
    }
    constexpr uint32_t stride = kColumns + 1;
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t column = 0; column < kColumns; ++column) {
            const uint32_t a = first + row * stride + column, b = a + 1, c = a + stride, d = c + 1;
            if (row != 0) AddTriangle(mesh, a, b, d);           // not at the south pole's point
            if (row != kRows - 1) AddTriangle(mesh, a, d, c);   // nor at the north pole's
        }
}

}  // namespace

MeshData BuiltinMesh(PrimitiveType type) {
    MeshData mesh;
    switch (type) {
        case PrimitiveType::Cube: AddCube(mesh); break;
        case PrimitiveType::Quad: AddSquare(mesh, {-0.5f, -0.5f, 0.f}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}); break;
        case PrimitiveType::Sphere: AddSphere(mesh, false); break;
        case PrimitiveType::InsideSphere: AddSphere(mesh, true); break;
        case PrimitiveType::None: break;
    }
    if (!mesh.indices.empty()) {
        MeshPart whole;
        whole.indexCount = static_cast<uint32_t>(mesh.indices.size());
        mesh.parts.push_back(whole);
    }
    return mesh;
}

void FillMissingNormals(MeshData& mesh) {
    std::vector<Vector3> sums(mesh.vertices.size());
    bool missing = false;
    for (const MeshVertex& v : mesh.vertices) missing |= NormalOf(v).sqrMagnitude() == 0.f;
    if (!missing) return;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        const Vector3 pa = PositionOf(mesh.vertices[a]);
        // Clockwise front faces: this cross product points out of the front.
        const Vector3 n = Vector3::Cross(PositionOf(mesh.vertices[b]) - pa, PositionOf(mesh.vertices[c]) - pa);
        for (uint32_t k : {a, b, c}) sums[k] += n;
    }
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        MeshVertex& v = mesh.vertices[i];
        if (NormalOf(v).sqrMagnitude() != 0.f) continue;
        const Vector3 n = sums[i].sqrMagnitude() > 0.f ? sums[i].normalized() : Vector3::up;
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
    }
}

}  // namespace lp::render

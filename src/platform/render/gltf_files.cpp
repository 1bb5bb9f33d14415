// glTF through tinygltf: the default scene's nodes baked into one vertex list, one part per
// triangle primitive with its base colour factor and texture.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE_WRITE
#include <stb/stb_image.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <cstring>

#include "platform/engine/math/matrix4x4.h"
#include "platform/render/mesh_files.h"

namespace lp::render {

namespace {

// Reads one accessor element by element, checking every read against its buffer.
class AccessorReader {
public:
    // Any failed check returns early with bytes_ still null, so valid() is false and count() is 0.
    // An index of -1 is a normal way to ask for such an empty reader.
    AccessorReader(const tinygltf::Model& model, int index) {
        if (index < 0 || index >= static_cast<int>(model.accessors.size())) return;
        accessor_ = &model.accessors[static_cast<size_t>(index)];
        const int viewIndex = accessor_->bufferView;
        if (viewIndex < 0 || viewIndex >= static_cast<int>(model.bufferViews.size())) return;
        const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(viewIndex)];
        if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return;
        const std::vector<unsigned char>& data = model.buffers[static_cast<size_t>(view.buffer)].data;
        components_ = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor_->type));
        componentSize_ = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor_->componentType));
        if (components_ <= 0 || componentSize_ <= 0) return;
        const int stride = accessor_->ByteStride(view);
        if (stride <= 0) return;
        stride_ = static_cast<size_t>(stride);
        const size_t start = view.byteOffset + accessor_->byteOffset;
        const size_t element = static_cast<size_t>(components_ * componentSize_);
        const size_t count = accessor_->count;
        if (count == 0 || start > data.size() || view.byteOffset + view.byteLength > data.size()) return;
        // The last element needs only its own bytes, not a whole stride. Three float positions
        // interleaved at stride 32 end at 32 * 2 + 12 = 76 bytes past the start, not 96, so a view
        // that stops right after the last element still passes.
        const size_t end = start + stride_ * (count - 1) + element;
        // The elements must fit both the buffer, which keeps reads in memory, and the view, which
        // keeps them out of a neighbour's data.
        if (end > data.size() || end > view.byteOffset + view.byteLength) return;
        // Set only after the checks above have passed, because a non-null pointer is what valid()
        // reports.
        bytes_ = data.data() + start;
        count_ = count;
    }
    bool valid() const { return bytes_ != nullptr; }
    size_t count() const { return count_; }
    int components() const { return components_; }

    // Component c of element i as a float (normalised integers to 0..1).
    float Float(size_t i, int c) const {
        // No bounds check here: the constructor checked the whole range once, so callers must hold
        // a valid reader and keep i below count() and c below components().
        const unsigned char* at = bytes_ + i * stride_ + static_cast<size_t>(c * componentSize_);
        switch (accessor_->componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return Read<float>(at);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return Scale(Read<uint8_t>(at), 255.f);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return Scale(Read<uint16_t>(at), 65535.f);
            case TINYGLTF_COMPONENT_TYPE_BYTE: return Scale(Read<int8_t>(at), 127.f);
            case TINYGLTF_COMPONENT_TYPE_SHORT: return Scale(Read<int16_t>(at), 32767.f);
            default: return 0.f;
        }
    }
    // Reads the element as a vertex index, widened to 32 bits and never scaled. As with Float, i
    // must be below count().
    uint32_t Index(size_t i) const {
        const unsigned char* at = bytes_ + i * stride_;
        switch (accessor_->componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return Read<uint8_t>(at);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return Read<uint16_t>(at);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return Read<uint32_t>(at);
            // No vertex has this number, so the range check in Primitive turns an unsupported
            // index type into a load error.
            default: return UINT32_MAX;
        }
    }

private:
    // Copies the bytes out because an element's address need not be aligned for T, and reading
    // through a cast pointer would be undefined behaviour.
    template <class T>
    static T Read(const unsigned char* at) {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    // Integers not marked normalised pass through as they are, so a byte of 255 stays 255 instead
    // of becoming 1. The clamp is for signed types, whose lowest value overshoots: -128 / 127 is
    // about -1.008 and becomes -1.
    float Scale(float value, float max) const {
        if (!accessor_->normalized) return value;
        return value / max < -1.f ? -1.f : value / max;
    }

    // Points into the model, as bytes_ does, so a reader must not outlive the model or see its
    // arrays resized.
    const tinygltf::Accessor* accessor_ = nullptr;
    const unsigned char* bytes_ = nullptr;
    size_t stride_ = 0, count_ = 0;
    int components_ = 0, componentSize_ = 0;
};

// The node's transform relative to its parent. A full matrix takes precedence over separate
// translation, rotation and scale.
Matrix4x4 NodeMatrix(const tinygltf::Node& node) {
    Matrix4x4 m = Matrix4x4::identity;
    if (node.matrix.size() == 16) {
        // Copied element for element with no transpose; glTF lists a matrix column by column.
        for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(node.matrix[static_cast<size_t>(i)]);
        return m;
    }
    // A part the node leaves out keeps its starting value, so a missing scale is one rather than
    // zero, which would collapse the mesh.
    Vector3 t, s = Vector3::one;
    Quaternion r = Quaternion::identity;
    if (node.translation.size() == 3)
        t = {static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
             static_cast<float>(node.translation[2])};
    // glTF stores quaternions as x, y, z, w, and they are passed on in that order.
    if (node.rotation.size() == 4)
        r = {static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]),
             static_cast<float>(node.rotation[3])};
    if (node.scale.size() == 3)
        s = {static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]), static_cast<float>(node.scale[2])};
    return Matrix4x4::TRS(t, r, s);
}

// Walks the node tree and appends to one MeshData: Node carries the world matrix down, Primitive
// turns each mesh piece into vertices, indices and a part, and Material and Picture fill in its
// look. The model and the output are held by reference and must outlive the baker.
class GltfBaker {
public:
    // One texture slot per image in the file, so Picture can use the image's index directly.
    GltfBaker(const tinygltf::Model& model, MeshData& out) : model_(model), out_(out), textures_(model.images.size()) {}

    // Bakes a node and then its children, depth first. The first failure ends the whole walk with
    // *error set, leaving what was already baked in the output. The depth limit also ends a file
    // whose nodes form a loop: roots are at 0, 64 is still accepted and 65 fails.
    bool Node(int index, const Matrix4x4& parent, int depth, std::string* error) {
        if (index < 0 || index >= static_cast<int>(model_.nodes.size()) || depth > 64) {
            *error = "a node out of range (or nested too deep)";
            return false;
        }
        const tinygltf::Node& node = model_.nodes[static_cast<size_t>(index)];
        // The parent goes on the left, so a point goes through the node's own transform first and
        // then through its ancestors'.
        const Matrix4x4 world = parent * NodeMatrix(node);
        // A negative mesh index marks a node that only positions its children.
        if (node.mesh >= 0) {
            if (node.mesh >= static_cast<int>(model_.meshes.size())) {
                *error = "a node names a mesh that does not exist";
                return false;
            }
            // World positions are baked in, so a mesh named by two nodes is written out twice,
            // once per placement.
            for (const tinygltf::Primitive& primitive : model_.meshes[static_cast<size_t>(node.mesh)].primitives)
                if (!Primitive(primitive, world, error)) return false;
        }
        for (int child : node.children)
            if (!Node(child, world, depth + 1, error)) return false;
        return true;
    }

private:
    // Returns true for a primitive it skips and false only for broken data, which makes the whole
    // load fail.
    bool Primitive(const tinygltf::Primitive& primitive, const Matrix4x4& world, std::string* error) {
        // A mode of -1 is tinygltf's unset value and is treated as triangles, glTF's default.
        if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) return true;  // points and lines: nothing to fill
        const auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end()) return true;
        const AccessorReader positions(model_, position->second);
        if (!positions.valid() || positions.components() != 3) {
            *error = "a primitive's positions lie outside its buffer";
            return false;
        }
        // Looks up an attribute the mesh can do without. If it is absent, unreadable, of the wrong
        // width or not one per position, the result is an invalid reader instead of an error. The
        // equal count matters because the vertex loop reads it with the positions' index.
        auto optional = [&](const char* name, int components) {
            const auto it = primitive.attributes.find(name);
            AccessorReader reader(model_, it == primitive.attributes.end() ? -1 : it->second);
            return reader.valid() && reader.components() == components && reader.count() == positions.count()
                       ? reader
                       : AccessorReader(model_, -1);
        };
        const AccessorReader normals = optional("NORMAL", 3);
        const AccessorReader uvs = optional("TEXCOORD_0", 2);

        // The normal matrix, and the file's right-handed space mirrored in x.
        const Matrix4x4 normalMatrix = world.inverse().transpose();
        // A negative determinant means the node mirrors its mesh, such as a scale of -1 on one
        // axis, and that reverses the winding of its triangles.
        const bool flips = world.determinant() < 0.f;
        // Taken before this primitive adds its vertices. Its indices count from 0, so with 24
        // vertices already in the list its corner 0 becomes 24.
        const auto base = static_cast<uint32_t>(out_.vertices.size());
        for (size_t i = 0; i < positions.count(); ++i) {
            const Vector3 p = world.MultiplyPoint3x4({positions.Float(i, 0), positions.Float(i, 1), positions.Float(i, 2)});
            Vector3 n;
            // The inverse transpose keeps normals perpendicular under uneven scale. With x
            // doubled, the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the
            // surface direction (1, -1, 0), which has become (2, -1, 0). Without normals in the
            // file, n keeps its initial value until LoadGltf calls FillMissingNormals.
            if (normals.valid()) n = normalMatrix.MultiplyVector({normals.Float(i, 0), normals.Float(i, 1), normals.Float(i, 2)}).normalized();
            const float u = uvs.valid() ? uvs.Float(i, 0) : 0.f;
            // This goes with TextureFromImage, which stores rows bottom first: a v of 0.25 in the
            // file becomes 0.75. Change one and the other must follow.
            const float v = uvs.valid() ? 1.f - uvs.Float(i, 1) : 0.f;  // glTF's uv origin is the top left
            out_.vertices.push_back({{-p.x, p.y, p.z}, {-n.x, n.y, n.z}, {u, v}});
        }
        MeshPart part;
        part.firstIndex = static_cast<uint32_t>(out_.indices.size());
        const AccessorReader indices(model_, primitive.indices);
        // Without an index list the vertices themselves are taken in order, three to a triangle.
        const size_t count = primitive.indices >= 0 ? indices.count() : positions.count();
        // A reader made from -1 is invalid too, so the index is tested first to tell "no indices"
        // from "bad indices".
        if (primitive.indices >= 0 && !indices.valid()) {
            *error = "a primitive's indices lie outside its buffer";
            return false;
        }
        // Leftover corners that make no full triangle are dropped: 8 indices give two triangles.
        // Adding to i, rather than subtracting from the unsigned count, keeps counts of 0 and 1
        // from wrapping round.
        for (size_t i = 0; i + 2 < count; i += 3) {
            uint32_t corner[3];
            for (size_t k = 0; k < 3; ++k) {
                corner[k] = primitive.indices >= 0 ? indices.Index(i + k) : static_cast<uint32_t>(i + k);
                // Checked before base is added and against this primitive's own vertices, so an
                // index cannot land on vertices of another primitive.
                if (corner[k] >= positions.count()) {
                    *error = "a primitive's index points past its vertices";
                    return false;
                }
            }
            // Mirrored in x, a front face would turn its back: reverse it, unless a mirroring
            // node has already done so.
            if (!flips) std::swap(corner[1], corner[2]);
            out_.indices.insert(out_.indices.end(), {base + corner[0], base + corner[1], base + corner[2]});
        }
        part.indexCount = static_cast<uint32_t>(out_.indices.size()) - part.firstIndex;
        // The part is copied into the list on the next line, so its material has to be filled in
        // first.
        Material(primitive.material, part);
        if (part.indexCount > 0) out_.parts.push_back(part);
        return true;
    }

    // A missing or out-of-range material leaves the part's defaults. The colour factor is set
    // before the texture is looked up, so it holds even when the texture cannot be used.
    void Material(int index, MeshPart& part) {
        if (index < 0 || index >= static_cast<int>(model_.materials.size())) return;
        const tinygltf::PbrMetallicRoughness& pbr = model_.materials[static_cast<size_t>(index)].pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            part.baseColor = {static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                              static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
        // Two steps lead to the pixels: the material names a texture, and the texture names an
        // image.
        const int texture = pbr.baseColorTexture.index;
        if (texture < 0 || texture >= static_cast<int>(model_.textures.size())) return;
        const int source = model_.textures[static_cast<size_t>(texture)].source;
        if (source < 0 || source >= static_cast<int>(model_.images.size())) return;
        part.baseTexture = Picture(static_cast<size_t>(source));
    }

    // Pictures shared by the primitives that use them, as RGBA.
    std::shared_ptr<Texture> Picture(size_t index) {
        // Keyed by image rather than by texture, so two glTF textures over the same image share
        // one Texture.
        if (textures_[index]) return textures_[index];
        const tinygltf::Image& image = model_.images[index];
        if (image.width <= 0 || image.height <= 0 || image.bits != 8 || image.component < 1 || image.component > 4) return nullptr;
        const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        // The loop below trusts width, height and component count, so the decoded data must really
        // hold that many bytes.
        if (image.image.size() < pixels * static_cast<size_t>(image.component)) return nullptr;
        std::vector<uint8_t> rgba(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            const unsigned char* from = image.image.data() + i * static_cast<size_t>(image.component);
            uint8_t* to = rgba.data() + i * 4;
            // One component is grey and two are grey with alpha: the pair (90, 200) becomes (90,
            // 90, 90, 200). Without an alpha component the pixel is opaque.
            const bool grey = image.component <= 2;
            to[0] = from[0];
            to[1] = grey ? from[0] : from[1];
            to[2] = grey ? from[0] : from[2];
            to[3] = image.component == 4 ? from[3] : image.component == 2 ? from[1] : 255;
        }
        return textures_[index] = TextureFromImage(image.width, image.height, rgba.data());
    }

    const tinygltf::Model& model_;
    MeshData& out_;
    std::vector<std::shared_ptr<Texture>> textures_;
};

}  // namespace

// Appends to out and may leave it partly filled on failure, so use it only when the result is
// true. error must not be null, as the failure paths write to it unchecked.
bool LoadGltf(const std::filesystem::path& file, bool binary, MeshData& out, std::string* error) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    const bool loaded = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file.string())
                               : loader.LoadASCIIFromFile(&model, &err, &warn, file.string());
    if (!loaded) {
        *error = err.empty() ? "not a readable glTF file" : err;
        while (!error->empty() && (error->back() == '\n' || error->back() == ' ')) error->pop_back();
        return false;
    }
    GltfBaker baker(model, out);
    std::vector<int> roots;
    if (!model.scenes.empty()) {
        // A default scene that is unset (-1) or out of range falls back to the first scene.
        const size_t scene = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size())
                                 ? static_cast<size_t>(model.defaultScene) : 0;
        roots = model.scenes[scene].nodes;
    } else {
        // No scene: every node that is no other's child.
        std::vector<bool> child(model.nodes.size());
        for (const tinygltf::Node& node : model.nodes)
            for (int c : node.children)
                if (c >= 0 && c < static_cast<int>(child.size())) child[static_cast<size_t>(c)] = true;
        for (size_t i = 0; i < model.nodes.size(); ++i)
            if (!child[i]) roots.push_back(static_cast<int>(i));
    }
    for (int root : roots)
        if (!baker.Node(root, Matrix4x4::identity, 0, error)) return false;
    // A file can parse and still hold nothing to fill, such as one with only points or lines; that
    // counts as a failure.
    if (out.indices.empty()) {
        *error = "no triangles";
        return false;
    }
    // Runs once everything is baked, when positions and winding are final.
    FillMissingNormals(out);
    return true;
}

// Copies the rows in reverse, so the image's top row ends up last: with a height of 3, row 0 goes
// to row 2. The source must hold width * height * 4 bytes with no padding between rows.
std::shared_ptr<Texture> TextureFromImage(int width, int height, const uint8_t* rgbaTopFirst) {
    auto texture = Texture::Create(width, height);
    auto& pixels = texture->pixels();
    const size_t stride = static_cast<size_t>(width);
    for (int row = 0; row < height; ++row)
        std::memcpy(&pixels[static_cast<size_t>(height - 1 - row) * stride], rgbaTopFirst + static_cast<size_t>(row) * stride * 4,
                    stride * 4);
    texture->Apply();
    return texture;
}

}  // namespace lp::render

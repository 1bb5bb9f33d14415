// Mesh files: the same right triangle written as glTF, GLB and OBJ looks the same, seen from
// its front as the file's own convention has it; damaged files warn once and draw nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/render/camera.h"
#include "platform/engine/render/material.h"
#include "platform/engine/render/mesh.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/texture.h"
#include "screenshot.h"
#include "support/case_name.h"

namespace lp::render::test {
namespace {

// The colours expected in the picture: red from the files' own material, and the background where
// nothing is drawn.
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kBackground{26, 26, 51, 255};

// Joins three bytes into one 24-bit number and writes it as four 6-bit digits; a short last group
// is filled up with '='. The single byte "A" (0x41) gives n = 0x410000, digits 16 and 16, hence
// "QQ==".
std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t matters where char is signed: 1.0f holds a byte 0x80, which would
        // otherwise widen to a negative number and set the bits of the bytes before it.
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// Positions (0,0,0), (1,0,0), (0,1,0), then indices 0 1 2 as 16-bit, padded to 4 bytes.
std::string TriangleBuffer() {
    // Nine floats take 36 bytes and four indices 8. GltfJson writes these numbers out as the index
    // offset 36 and the buffer length 44, so the two must change together.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t indices[] = {0, 1, 2, 0};
    return std::string(reinterpret_cast<const char*>(positions), sizeof positions) +
           std::string(reinterpret_cast<const char*>(indices), sizeof indices);
}

// The argument is spliced in straight after the byteLength value, so it must be empty or start
// with a comma and close its own quotes. Left empty, the buffer has no uri, which in a GLB means
// the binary chunk that follows the JSON.
std::string GltfJson(const std::string& bufferUri) {
    return R"({ "asset": { "version": "2.0" }, "scene": 0, "scenes": [ { "nodes": [0] } ],
  "nodes": [ { "mesh": 0 } ],
  "meshes": [ { "primitives": [ { "attributes": { "POSITION": 0 }, "indices": 1, "material": 0 } ] } ],
  "materials": [ { "pbrMetallicRoughness": { "baseColorFactor": [1, 0, 0, 1] } } ],
  "buffers": [ { "byteLength": 44)" + bufferUri + R"( } ],
  "bufferViews": [ { "buffer": 0, "byteOffset": 0, "byteLength": 36 }, { "buffer": 0, "byteOffset": 36, "byteLength": 6 } ],
  "accessors": [
    { "bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0] },
    { "bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR" } ] })";
}

// Copies the four bytes as they lie in memory, which is the order the GLB format wants on a
// little-endian machine.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Builds the container by hand: a 12-byte header, then a JSON chunk and a binary chunk, each led
// by its length and type. Chunks must end on a multiple of 4, so the JSON is padded with spaces;
// the 44 bytes of TriangleBuffer already fit.
std::string Glb() {
    std::string json = GltfJson("");
    while (json.size() % 4) json += ' ';
    const std::string bin = TriangleBuffer();
    // The explicit length 4 keeps the NUL that ends the chunk type; read as a C string it would
    // stop after three letters.
    const std::string body = Le32(static_cast<uint32_t>(json.size())) + "JSON" + json + Le32(static_cast<uint32_t>(bin.size())) +
                             std::string("BIN\0", 4) + bin;
    // The length field covers the whole file, header included: a JSON of 800 bytes makes a body of
    // 8 + 800 + 8 + 44 = 860 and a total of 872.
    return "glTF" + Le32(2) + Le32(static_cast<uint32_t>(12 + body.size())) + body;
}

// The path must be one of those WriteAll creates, since the test loads it right after.
struct FormatCase {
    std::string what;
    std::string path;
};

// Serves both the parameterised test and a plain TEST_F. The plain one has no parameter, so Show
// takes its path as an argument instead of calling GetParam().
class MeshFilesTest : public ScreenshotTest, public ::testing::WithParamInterface<FormatCase> {
protected:
    void WriteAll() {
        // The escaped quote at the end closes the one opened inside the raw string before "data:".
        content.Write("models/triangle.gltf", GltfJson(R"(, "uri": "data:application/octet-stream;base64,)" + Base64(TriangleBuffer()) + "\""));
        content.Write("models/triangle.glb", Glb());
        // OBJ counts vertices from 1, so "f 1 2 3" is the same triangle as indices 0 1 2 in the
        // other two files.
        content.Write("models/triangle.obj", "mtllib triangle.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
        content.Write("models/triangle.mtl", "newmtl red\nKd 1 0 0\n");
    }
    // The material is white, so red in the picture can only come from the file's own colour. The
    // local renderer hides the fixture's member of that name inside this method.
    MeshRenderer* Show(const std::string& path, const Vector3& at = Vector3::zero) {
        auto* renderer = AddObject(path, at)->AddComponent<MeshRenderer>();
        renderer->mesh = runtime.assets().Load<Mesh>(path);
        renderer->SetSharedMaterial(Coloured(Color::white, "unlit"));
        return renderer;
    }
};

// The camera looks back along -z at the triangle's front: its right angle at the middle of the
// picture, its legs running right and up, as in the file's own right-handed view.
TEST_P(MeshFilesTest, TheTriangleFacesTheViewerItsFileDescribes) {
    WriteAll();
    AddCamera("Camera", {0, 0, 2}, Vector3::back);
    Show(GetParam().path);
    const Image image = Frame();
    const int cx = kWidth / 2, cy = kHeight / 2;
    // Picture rows count downwards, so cy - 6 is above the middle. The point 6 right and 6 up lies
    // inside while the legs are longer than 12 pixels, the one at 20 and 20 outside while they are
    // shorter than 40; moving the camera moves these limits.
    EXPECT_TRUE(Near(PixelAt(image, cx + 6, cy - 6), kRed));
    EXPECT_TRUE(Near(PixelAt(image, cx + 20, cy - 20), kBackground)) << "past the long side";
    EXPECT_TRUE(Near(PixelAt(image, cx - 6, cy - 6), kBackground)) << "not mirrored";
    EXPECT_TRUE(Near(PixelAt(image, cx + 6, cy + 6), kBackground)) << "not upside down";
    // The three formats share one reference picture, which is what shows that they look the same.
    EXPECT_TRUE(MatchesReference(image, "mesh_file_triangle"));
    EXPECT_EQ(renderer->stats().triangles, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, MeshFilesTest,
                         ::testing::Values(FormatCase{"gltf", "models/triangle.gltf"}, FormatCase{"glb", "models/triangle.glb"},
                                           FormatCase{"obj", "models/triangle.obj"}),
                         lp::test::CaseName());

// The base colour texture, with glTF's uv origin at the picture's top left: the triangle's
// right angle sits on the picture's bottom left (red), its top corner on the top left (green).
TEST_F(MeshFilesTest, AGltfBaseColourTextureShowsUpright) {
    const Image picture = [] {
        Image image{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Rows count from the top here, so rows 0 to 3 are green and 4 to 7 red; alpha
                // keeps the 255 it was filled with.
                uint8_t* p = &image.rgba[static_cast<size_t>(y * 8 + x) * 4];
                p[0] = y < 4 ? 0 : 255, p[1] = y < 4 ? 255 : 0, p[2] = 0;
            }
        return image;
    }();
    // The folder must exist first, because WritePng fails where it cannot create its file.
    std::filesystem::create_directories(content.root() / "models");
    ASSERT_TRUE(WritePng(content.root() / "models/halves.png", 8, 8, picture.rgba.data(), nullptr));
    // One pair per vertex, in the order of the positions: the right angle at (0, 1), the picture's
    // bottom left, the right end at (1, 1), and the top corner at (0, 0), its top left.
    const float uvs[] = {0, 1, 1, 1, 0, 0};
    // The uvs go in between positions and indices, so the indices now start at 36 + 24 = 60 and
    // the buffer is 68 bytes long, as the views below state.
    const std::string buffer = TriangleBuffer().substr(0, 36) + std::string(reinterpret_cast<const char*>(uvs), sizeof uvs) +
                               TriangleBuffer().substr(36);
    content.Write("models/textured.gltf", R"({ "asset": { "version": "2.0" }, "scene": 0, "scenes": [ { "nodes": [0] } ],
  "nodes": [ { "mesh": 0 } ],
  "meshes": [ { "primitives": [ { "attributes": { "POSITION": 0, "TEXCOORD_0": 1 }, "indices": 2, "material": 0 } ] } ],
  "materials": [ { "pbrMetallicRoughness": { "baseColorTexture": { "index": 0 } } } ],
  "textures": [ { "source": 0 } ], "images": [ { "uri": "halves.png" } ],
  "buffers": [ { "byteLength": 68, "uri": "data:application/octet-stream;base64,)" + Base64(buffer) + R"(" } ],
  "bufferViews": [ { "buffer": 0, "byteOffset": 0, "byteLength": 36 }, { "buffer": 0, "byteOffset": 36, "byteLength": 24 },
                   { "buffer": 0, "byteOffset": 60, "byteLength": 6 } ],
  "accessors": [
    { "bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0] },
    { "bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC2" },
    { "bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR" } ] })");
    AddCamera("Camera", {0, 0, 2}, Vector3::back);
    Show("models/textured.gltf");
    const Image image = Frame();
    // Just above the right angle v is still close to 1, in the red half; 22 pixels up it has
    // passed the middle of the leg into the green.
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 + 3, kHeight / 2 - 3), kRed));
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 + 2, kHeight / 2 - 22), {0, 255, 0, 255}));
}

class DamagedFilesTest : public ScreenshotTest {};

TEST_F(DamagedFilesTest, ADamagedMeshOrPictureWarnsOnceAndTheRestDraws) {
    AddCamera("Camera", {0, 0, -3});
    content.Write("models/broken.glb", "glTF\x02\0\0\0garbage that is no container");
    // The face names vertex 7 of a file that has two, so the fault lies in the index and not in
    // the syntax.
    content.Write("models/broken.obj", "v 0 0 0\nv 1 0 0\nf 1 2 7\n");
    content.Write("models/broken.gltf", R"({ "asset": { "version": "2.0" }, "meshes": [ )");
    // A real PNG cut short: its header (and size) reads, its pixels do not.
    const Image picture{16, 16, std::vector<uint8_t>(16 * 16 * 4, 200)};
    std::filesystem::create_directories(content.root() / "pics");
    ASSERT_TRUE(WritePng(content.root() / "pics/whole.png", 16, 16, picture.rgba.data(), nullptr));
    std::ifstream in(content.root() / "pics/whole.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG's signature takes 8 bytes and its header chunk 25, so 40 bytes keep both and stop
    // early in the next chunk.
    content.Write("pics/broken.png", bytes.substr(0, 40));

    const std::vector<std::string> meshes = {"models/broken.glb", "models/broken.obj", "models/broken.gltf"};
    for (size_t i = 0; i < meshes.size(); ++i) {
        auto* broken = AddObject(meshes[i], {-1.f + float(i) * 0.3f, 0.6f, 0})->AddComponent<MeshRenderer>();
        broken->mesh = runtime.assets().Load<Mesh>(meshes[i]);
    }
    auto* badPicture = AddObject("BadPicture", {-1, 0, 0}, {}, {0.5f, 0.5f, 0.5f})->AddComponent<MeshRenderer>();
    badPicture->mesh = Mesh::Primitive(PrimitiveType::Cube);
    badPicture->SetSharedMaterial(Coloured(Color::white));
    badPicture->material()->mainTexture = runtime.assets().Load<Texture>("pics/broken.png");
    auto* good = AddObject("Good", {0.8f, 0, 0}, {}, {0.5f, 0.5f, 0.5f})->AddComponent<MeshRenderer>();
    good->mesh = Mesh::Primitive(PrimitiveType::Quad);
    good->SetSharedMaterial(Coloured(Color::red, "unlit"));

    Image image;
    // Several frames, so that a warning repeated with each draw would be counted more than once
    // below.
    for (int i = 0; i < 3; ++i) image = Frame();
    // Looked up with its quotes, a path matches only as a whole. A line naming one of these files
    // must be a warning, and there must be exactly one for each.
    for (const std::string& file : {meshes[0], meshes[1], meshes[2], std::string("pics/broken.png")}) {
        int warnings = 0;
        for (const LogLine& line : runtime.log().Lines())
            if (line.text.find("\"" + file + "\"") != std::string::npos) {
                EXPECT_EQ(line.level, LogLevel::Warning) << line.text;
                ++warnings;
            }
        EXPECT_EQ(warnings, 1) << file;
    }
    // The cube's mesh is sound and only its picture is damaged, so a count of 1 also shows that an
    // unreadable texture holds the draw back instead of leaving a white cube.
    EXPECT_EQ(renderer->stats().drawCalls, 1) << "only the good quad";
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 + 15, kHeight / 2), kRed));
    EXPECT_TRUE(Near(PixelAt(image, kWidth / 2 - 18, kHeight / 2), kBackground)) << "the badly pictured cube draws nothing";
}

}  // namespace
}  // namespace lp::render::test

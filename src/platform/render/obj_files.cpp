// Wavefront OBJ: positions, uvs, normals, polygons (fanned into triangles), and the diffuse
// colour, opacity and picture of the MTL materials it uses.
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "platform/engine/math/vector.h"
#include "platform/render/mesh_files.h"
#include "platform/render/png.h"

namespace lp::render {

namespace {

// What one newmtl block gives. LoadObj copies it into a MeshPart at usemtl; without a readable
// map_Kd the texture stays null.
struct ObjMaterial {
    Color color = Color::white;
    std::shared_ptr<Texture> texture;
};

// Drops a trailing '\r' too: getline takes off just the '\n', so files with Windows line ends
// would otherwise keep it on their last word.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits off the next space-separated word.
std::string_view NextWord(std::string_view& rest) {
    rest = Trim(rest);
    const size_t end = rest.find_first_of(" \t");
    const std::string_view word = rest.substr(0, end);
    // The last word of a line ends at npos, and substr(npos) would throw, so the rest is made
    // empty by hand.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return word;
}

// Each word must be a number to its last character: "1.5x" fails. Words after the first `needed`
// are ignored, so "v 1 2 3 1" reads as 1, 2, 3. On failure `out` may be partly written.
bool ParseFloats(std::string_view rest, float* out, int needed) {
    for (int i = 0; i < needed; ++i) {
        const std::string_view word = NextWord(rest);
        if (word.empty()) return false;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out[i]);
        if (ec != std::errc{} || end != word.data() + word.size()) return false;
    }
    return true;
}

// A 1-based (or negative, from the end) index into a list of `size`; -1 when absent or bad.
bool ParseIndex(std::string_view text, size_t size, long& out) {
    // An absent index is a success with -1, as for the uv in "7//3"; a bad one returns false.
    if (text.empty()) {
        out = -1;
        return true;
    }
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value == 0) return false;
    // With size 8, 1 gives 0 and 8 gives 7, while -1 gives 7 and -8 gives 0. 9 and -9 fall outside
    // and are refused below.
    out = value > 0 ? value - 1 : static_cast<long>(size) + value;
    return out >= 0 && out < static_cast<long>(size);
}

// Adds to `materials`, so several mtllib lines build up one table. A file that does not open gives
// no lines and leaves the table as it was.
void ReadMaterials(const std::filesystem::path& file, std::map<std::string, ObjMaterial, std::less<>>& materials) {
    std::ifstream in(file);
    std::string line;
    ObjMaterial* current = nullptr;
    while (std::getline(in, line)) {
        std::string_view rest = line;
        const std::string_view key = NextWord(rest);
        if (key == "newmtl") {
            // Map entries stay in place when others are added, so the pointer holds until the next
            // newmtl. A repeated name reopens the same entry.
            current = &materials[std::string(Trim(rest))];
        } else if (!current) {
            continue;
        } else if (key == "Kd") {
            float c[3];
            // Keeps the alpha already set, so Kd and d may come in either order.
            if (ParseFloats(rest, c, 3)) current->color = {c[0], c[1], c[2], current->color.a};
        } else if (key == "d") {
            float d;
            if (ParseFloats(rest, &d, 1)) current->color.a = d;
        } else if (key == "map_Kd") {
            // Options may come before the file name; the name is the last word.
            std::string_view name = Trim(rest);
            const size_t space = name.find_last_of(" \t");
            if (space != std::string_view::npos) name = name.substr(space + 1);
            Image image;
            // The name is relative to the material file's folder. A picture that cannot be read
            // costs the material its texture, not the mesh its load.
            if (ReadImage(file.parent_path() / std::string(name), image, nullptr))
                current->texture = TextureFromImage(image.width, image.height, image.rgba.data());
        }
    }
}

}  // namespace

// Builds the mesh in one pass, so a face can refer just to positions, uvs and normals listed above
// it. `out` must come in empty, because the first part starts at index 0.
bool LoadObj(const std::filesystem::path& file, MeshData& out, std::string* error) {
    std::ifstream in(file);
    if (!in) {
        *error = "cannot open the file";
        return false;
    }
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    std::map<std::string, ObjMaterial, std::less<>> materials;
    // 0-based indices of a position, uv and normal; -1 in t or n where the face names none.
    struct Corner {
        long p, t, n;
        bool operator==(const Corner&) const = default;
    };
    struct CornerHash {
        size_t operator()(const Corner& c) const {
            // The shifts keep the three apart: a plain xor would cancel out whenever two of them
            // hash alike.
            return std::hash<long>()(c.p) ^ (std::hash<long>()(c.t) << 1) ^ (std::hash<long>()(c.n) << 2);
        }
    };
    // Corners alike in all three indices share one vertex; the same position with another normal
    // gets its own, which keeps hard edges hard.
    std::unordered_map<Corner, uint32_t, CornerHash> shared;
    MeshPart part;
    // Ends the current part at the indices so far and starts the next there: after 36 indices the
    // first part is 0 to 35 and the next begins at 36. A part without indices is dropped, so two
    // usemtl lines in a row do no harm.
    auto closePart = [&] {
        part.indexCount = static_cast<uint32_t>(out.indices.size()) - part.firstIndex;
        if (part.indexCount > 0) out.parts.push_back(part);
        part = MeshPart{};
        part.firstIndex = static_cast<uint32_t>(out.indices.size());
    };
    std::string line;
    int lineNumber = 0;
    std::vector<uint32_t> polygon;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string_view rest = line;
        const std::string_view key = NextWord(rest);
        auto bad = [&](const char* what) {
            *error = std::string(what) + " on line " + std::to_string(lineNumber);
            return false;
        };
        float f[3];
        if (key == "v") {
            if (!ParseFloats(rest, f, 3)) return bad("a bad position");
            positions.push_back({-f[0], f[1], f[2]});  // mirrored into the engine's left-handed space
        } else if (key == "vn") {
            if (!ParseFloats(rest, f, 3)) return bad("a bad normal");
            normals.push_back(Vector3{-f[0], f[1], f[2]}.normalized());
        } else if (key == "vt") {
            if (!ParseFloats(rest, f, 2)) return bad("a bad texture coordinate");
            uvs.push_back({f[0], f[1]});
        } else if (key == "f") {
            polygon.clear();
            for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
                const size_t slash1 = word.find('/');
                // In "5/2/7" the slashes are at 1 and 3, leaving "2" between them. In "5/2" the
                // second is npos, and substr cuts the huge length down to the end of the word.
                const size_t slash2 = slash1 == std::string_view::npos ? slash1 : word.find('/', slash1 + 1);
                Corner c{};
                const bool ok = ParseIndex(word.substr(0, slash1), positions.size(), c.p) && c.p >= 0 &&
                                ParseIndex(slash1 == std::string_view::npos ? "" : word.substr(slash1 + 1, slash2 - slash1 - 1),
                                           uvs.size(), c.t) &&
                                ParseIndex(slash2 == std::string_view::npos ? "" : word.substr(slash2 + 1), normals.size(), c.n);
                if (!ok) return bad("a face naming a vertex that does not exist");
                auto [it, added] = shared.try_emplace(c, static_cast<uint32_t>(out.vertices.size()));
                if (added) {
                    const Vector3 p = positions[static_cast<size_t>(c.p)];
                    // The zero normal marks the vertex for FillMissingNormals.
                    const Vector3 n = c.n >= 0 ? normals[static_cast<size_t>(c.n)] : Vector3::zero;
                    const Vector2 t = c.t >= 0 ? uvs[static_cast<size_t>(c.t)] : Vector2{};
                    out.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {t.x, t.y}});
                }
                polygon.push_back(it->second);
            }
            if (polygon.size() < 3) return bad("a face of fewer than three corners");
            // Mirrored in x, the file's front faces would turn their backs: each fan reversed.
            for (size_t i = 1; i + 1 < polygon.size(); ++i)
                out.indices.insert(out.indices.end(), {polygon[0], polygon[i + 1], polygon[i]});
        } else if (key == "mtllib") {
            ReadMaterials(file.parent_path() / std::string(Trim(rest)), materials);
        } else if (key == "usemtl") {
            // Closed before the lookup, since closePart also resets the colour and texture to
            // their defaults. A name not in the table keeps those: white, no texture.
            closePart();
            const auto it = materials.find(Trim(rest));
            if (it != materials.end()) {
                part.baseColor = it->second.color;
                part.baseTexture = it->second.texture;
            }
        }
    }
    closePart();
    if (out.indices.empty()) {
        *error = "no faces";
        return false;
    }
    // Done last, because the average needs all the triangles around a vertex.
    FillMissingNormals(out);
    return true;
}

}  // namespace lp::render

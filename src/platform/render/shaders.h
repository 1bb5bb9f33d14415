#pragma once
// The renderer's shaders. Each is one body, compiled behind a version line: "#version 330 core"
// on the desktop, "#version 300 es" on phones. Bodies stay inside what both accept: explicit
// precision, attribute and output locations, no desktop-only built-ins.
#include <string_view>

namespace lp::render {

inline constexpr std::string_view kDesktopPrefix = "#version 330 core\n";
inline constexpr std::string_view kEsPrefix = "#version 300 es\n";

struct ShaderSource {
    std::string_view name;
    std::string_view vertex;
    std::string_view fragment;
};

// Meshes, instanced: one model matrix per instance (attributes 3-6), lit by one directional
// light and ambient, or unlit.
extern const ShaderSource kMeshShader;
// Flat, coloured and textured triangles already in world (or screen) space: sprites,
// particles, trails, UI, text, the camera picture.
extern const ShaderSource kFlatShader;

inline constexpr const ShaderSource* kAllShaders[] = {&kMeshShader, &kFlatShader};

// The flat shader's modes.
enum class FlatMode : int {
    Picture = 0,  // texture times vertex colour
    Glyphs = 1,   // vertex colour, alpha times the texture's red channel
    Dot = 2,      // a soft round dot in the quad's uv square, no texture
};

}  // namespace lp::render

#pragma once
// UiDrawList: UI and text as triangles, built on the CPU, drawn in one pass per list.
#include <cstdint>
#include <vector>
namespace lp { class Texture; }
namespace lp::render {
struct UiVertex { float x, y, z; float u, v; uint8_t r, g, b, a; };
// A run of indices drawn with one texture: an engine texture, the glyph atlas (alpha in its
// red channel, times the vertex colour), or none (plain vertex colour).
struct UiDrawCommand { const Texture* texture = nullptr; bool glyphs = false; uint32_t firstIndex = 0; uint32_t indexCount = 0; };
struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCommand> commands;  // consecutive runs with the same texture are merged by the builder
    void Clear() { vertices.clear(); indices.clear(); commands.clear(); }
};
}

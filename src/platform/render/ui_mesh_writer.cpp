/*
 * Appends a polygon to the draw list as a triangle fan, extending the last command when the
 * texture matches and opening a new one otherwise.
 */
#include "platform/render/ui_mesh_writer.h"

namespace lp::render {

void UiMeshWriter::Fan(const FillShape& shape, const UiRect& box, const UiRect& uv, Color32 colour,
                       UiTexture texture) {
    if (shape.count < 3 || colour.a == 0) return;
    std::vector<UiDrawCommand>& commands = list_.commands;
    // Only the last command is compared, so shapes with textures A, B, A make three commands and
    // keep their order.
    if (commands.empty() || commands.back().texture != texture.texture || commands.back().glyphs != texture.glyphs)
        commands.push_back({texture.texture, texture.glyphs, static_cast<uint32_t>(list_.indices.size()), 0});

    const auto first = static_cast<uint32_t>(list_.vertices.size());
    const Vector2 size = box.size();
    const Vector2 uvSize = uv.size();
    for (int i = 0; i < shape.count; ++i) {
        const Vector2 p = shape.points[static_cast<size_t>(i)];
        const Vector3 at = toOutput_.MultiplyPoint3x4({p.x, p.y, 0.f});
        // A box of no width takes the low edge of `uv` instead of dividing by zero.
        const float s = size.x != 0.f ? (p.x - box.min.x) / size.x : 0.f;
        const float t = size.y != 0.f ? (p.y - box.min.y) / size.y : 0.f;
        list_.vertices.push_back({at.x, at.y, at.z, uv.min.x + s * uvSize.x, uv.min.y + t * uvSize.y, colour.r, colour.g,
                                  colour.b, colour.a});
    }
    // Four points give the triangles 0-1-2 and 0-2-3, six indices, offset by `first` because
    // indices count from the list's start.
    for (int i = 1; i + 1 < shape.count; ++i) {
        list_.indices.push_back(first);
        list_.indices.push_back(first + static_cast<uint32_t>(i));
        list_.indices.push_back(first + static_cast<uint32_t>(i + 1));
    }
    commands.back().indexCount += static_cast<uint32_t>(3 * (shape.count - 2));
}

}  // namespace lp::render

#pragma once
// UiMeshWriter: appends UI shapes to a draw list, through a transform from an element's box
// units to the list's space (screen pixels or the world). A shape drawn with the texture of
// the list's last command joins that command; a shape of no opacity adds nothing.
#include "platform/engine/math/color.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/render/ui_draw_list.h"
#include "platform/render/ui_fill.h"

namespace lp::render {

// What a shape is drawn with: an engine texture, the glyph atlas, or plain colour.
struct UiTexture {
    const Texture* texture = nullptr;
    bool glyphs = false;
};

class UiMeshWriter {
public:
    explicit UiMeshWriter(UiDrawList& list) : list_(list) {}

    void SetTransform(const Matrix4x4& toOutput) { toOutput_ = toOutput; }

    // The shape's texture coordinates follow its points' place in `box`, which maps onto `uv`.
    void Fan(const FillShape& shape, const UiRect& box, const UiRect& uv, Color32 colour, UiTexture texture);
    void Quad(const UiRect& box, const UiRect& uv, Color32 colour, UiTexture texture) {
        Fan(WholeBox(box), box, uv, colour, texture);
    }

private:
    UiDrawList& list_;
    Matrix4x4 toOutput_ = Matrix4x4::identity;
};

}  // namespace lp::render

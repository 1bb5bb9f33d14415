#pragma once
// RectTransform: the box of a UI element inside its parent's box, in canvas units (pixels of
// a screen-space canvas). The box is `size` large; its `pivot` point (0..1 of the box) sits at
// the `anchor` point of the parent's box (0..1), moved by anchoredPosition.
#include "platform/engine/component.h"
#include "platform/engine/math/vector.h"

namespace lp {

class RectTransform : public Component {
public:
    Vector2 size{100.f, 100.f};
    Vector2 anchor{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;

    // The box's size as laid out: the screen's for a screen-space canvas, otherwise `size`.
    Vector2 rectSize() const;
    // The box of the parent's RectTransform, or the screen when there is none.
    Vector2 parentSize() const;
    // x, y of the box's lower-left corner from the parent box's lower-left corner; width, height.
    Vector4 rectInParent() const;
};

}  // namespace lp

/*
 * Computes a UI box's size and place on demand from its own fields and its parent's box, caching
 * nothing. rectInParent builds on rectSize and parentSize, and parentSize in turn asks the
 * parent's rectSize. Children of a screen-space canvas therefore lay out against the screen,
 * whatever the canvas's size field holds.
 */
#include "platform/engine/ui/rect_transform.h"

#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/ui/canvas.h"

namespace lp {

namespace {
Vector2 ScreenSize() {
    const ScreenState& screen = CurrentScreen();
    return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}
}  // namespace

Vector2 RectTransform::rectSize() const {
    if (const auto* canvas = GetComponent<Canvas>(); canvas && canvas->screenSpace()) return ScreenSize();
    return size;
}

Vector2 RectTransform::parentSize() const {
    const Transform* parent = transform()->parent();
    // A root object has no parent transform, so the lookup is skipped and the screen stands in.
    if (const auto* box = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr) return box->rectSize();
    return ScreenSize();
}

Vector4 RectTransform::rectInParent() const {
    const Vector2 box = rectSize();
    // A 100 x 100 box with anchor and pivot at 0.5, 0.5, moved by 10, 0 in an 800 x 600 parent,
    // gets x = 400 + 10 - 50 = 360 and y = 300 - 50 = 250.
    const Vector2 corner = Vector2::Scale(anchor, parentSize()) + anchoredPosition - Vector2::Scale(pivot, box);
    return {corner.x, corner.y, box.x, box.y};
}

namespace {
[[maybe_unused]] const auto registration = Register<RectTransform>("RectTransform")
    .About("A UI element's box inside its parent's box, in canvas units (screen pixels)")
    .Field("size", &RectTransform::size)
        .About("width and height of the box")
    .Field("anchor", &RectTransform::anchor)
        .About("the point of the parent's box it hangs from: 0 to 1 across, 0 to 1 up ([0.5, 0.5] is the middle)")
    .Field("pivot", &RectTransform::pivot)
        .About("the point of its own box that sits on the anchor, 0 to 1")
    .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .About("moves the box from its anchor, in canvas units");
}  // namespace

}  // namespace lp

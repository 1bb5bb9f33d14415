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
    if (const auto* box = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr) return box->rectSize();
    return ScreenSize();
}

Vector4 RectTransform::rectInParent() const {
    const Vector2 box = rectSize();
    const Vector2 corner = Vector2::Scale(anchor, parentSize()) + anchoredPosition - Vector2::Scale(pivot, box);
    return {corner.x, corner.y, box.x, box.y};
}

namespace {
[[maybe_unused]] const auto registration = Register<RectTransform>("RectTransform")
    .Field("size", &RectTransform::size)
    .Field("anchor", &RectTransform::anchor)
    .Field("pivot", &RectTransform::pivot)
    .Field("anchoredPosition", &RectTransform::anchoredPosition);
}  // namespace

}  // namespace lp

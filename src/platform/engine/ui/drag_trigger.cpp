/*
 * Polls the pointer in each Update and turns its movement into drag events. The flags step from
 * idle to held to dragging, and all of them clear on release. The element is tested only when the
 * press begins, so a drag carries on after the pointer leaves it. IsUnder relies on the UI hit
 * search for elements on a screen-space canvas and projects the box through the main camera for
 * others.
 */
#include "platform/engine/ui/drag_trigger.h"

#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/ui_hit.h"

namespace lp {

namespace {

// The pointer: the first touch, else the mouse; `down` says whether it is pressed.
Vector2 Pointer(const Input& input, bool& down) {
    // A touch can still be listed once it has ended, so its phase decides whether it is down, not
    // its presence.
    if (input.touchCount() > 0) {
        const Touch touch = input.GetTouch(0);
        down = touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled;
        return touch.position;
    }
    down = input.GetMouseButton(0);
    const Vector3 mouse = input.mousePosition();
    return {mouse.x, mouse.y};
}

// Positive when p lies left of the line from a to b with y up, negative when right of it, zero on
// it.
float Cross(Vector2 a, Vector2 b, Vector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Needs a convex quad with its corners in order. Either turning direction works, as a panel seen
// from behind has its corners reversed; only mixed signs mean outside. Points on an edge count as
// inside.
bool InQuad(const Vector2 (&corners)[4], Vector2 p) {
    bool anyNegative = false, anyPositive = false;
    for (int i = 0; i < 4; ++i) {
        const float side = Cross(corners[i], corners[(i + 1) % 4], p);
        anyNegative |= side < 0.f;
        anyPositive |= side > 0.f;
    }
    return !(anyNegative && anyPositive);
}

}  // namespace

bool DragTrigger::IsUnder(Vector2 point) const {
    GameObject* top = UiElementAt(point);
    // The top element may be a descendant drawn over this one, such as a label, and the press
    // still counts.
    if (ScreenBox(*gameObject())) return top && top->transform()->IsChildOf(transform());
    if (top) return false;
    const Camera* camera = Camera::main();
    if (!camera) return false;
    const auto* rect = GetComponent<RectTransform>();
    const Vector2 size = rect ? rect->size : Vector2{100.f, 100.f};
    const Vector2 pivot = rect ? rect->pivot : Vector2{0.5f, 0.5f};
    // The transform's origin is the pivot: a 100 x 100 box with pivot 0.5, 0.5 runs from -50 to 50
    // both ways.
    const Vector2 low = -Vector2::Scale(pivot, size), high = Vector2::Scale(Vector2::one - pivot, size);
    const Vector2 local[4] = {{low.x, low.y}, {high.x, low.y}, {high.x, high.y}, {low.x, high.y}};
    Vector2 corners[4];
    for (int i = 0; i < 4; ++i) {
        const Vector3 screen = camera->WorldToScreenPoint(transform()->TransformPoint({local[i].x, local[i].y, 0.f}));
        corners[i] = {screen.x, screen.y};
    }
    return InQuad(corners, point);
}

void DragTrigger::Update() {
    bool down = false;
    const Vector2 at = Pointer(Runtime::Current().input(), down);
    if (!down) {
        // Raised before the flags clear, so handlers still see dragging() as true. A press that
        // never moved ends with no event.
        if (dragging_) onEndDrag.Invoke();
        held_ = pressed_ = dragging_ = false;
        return;
    }
    if (!held_) {  // only a press that begins over the element drags it
        held_ = true;
        pressed_ = IsUnder(at);
        last_ = at;
        return;
    }
    // A press that began elsewhere stays ignored until release, even if it moves onto the element.
    if (!pressed_ || at == last_) return;
    last_ = at;
    if (!dragging_) {
        dragging_ = true;
        onBeginDrag.Invoke();
    }
    onDrag.Invoke();
}

// Raises no event. If the component is enabled again with the pointer still down, the next Update
// takes that as a new press.
void DragTrigger::OnDisable() { held_ = pressed_ = dragging_ = false; }

namespace {
[[maybe_unused]] const auto registration = Register<DragTrigger>("DragTrigger")
    .About("Raises drag events when the pointer presses on its UI element and moves")
    .Field("onBeginDrag", &DragTrigger::onBeginDrag)
        .About("the calls made at a drag's first movement")
    .Field("onDrag", &DragTrigger::onDrag)
        .About("the calls made at every movement of a drag, the first included")
    .Field("onEndDrag", &DragTrigger::onEndDrag)
        .About("the calls made when a drag's press is released");
}  // namespace

}  // namespace lp

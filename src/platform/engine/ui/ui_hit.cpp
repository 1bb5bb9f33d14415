/*
 * Lays out UI boxes from the canvas down, afresh on each call, to place an element or find the one
 * under a point. Both public functions use BoxIn for each level. ScreenBox climbs to the nearest
 * screen-space canvas and replays that chain downwards; UiElementAt gathers the canvases, sorts
 * them and searches from the last drawn to the first.
 */
#include "platform/engine/ui/ui_hit.h"

#include <algorithm>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/graphic.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/rect_transform.h"

namespace lp {
namespace {

Vector4 ScreenRect() {
    const ScreenState& screen = Runtime::Current().screen();
    return {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

// A disabled canvas gives null too, so its object is then treated as an ordinary element.
const Canvas* ScreenCanvasOf(const GameObject& object) {
    const auto* canvas = object.GetComponent<Canvas>();
    return canvas && canvas->enabled() && canvas->screenSpace() ? canvas : nullptr;
}

// The element's box, given its parent's.
Vector4 BoxIn(const Vector4& parent, const GameObject& element) {
    // A nested screen-space canvas starts again from the whole screen and ignores its parent's
    // box.
    if (ScreenCanvasOf(element)) return ScreenRect();
    const auto* rect = element.GetComponent<RectTransform>();
    if (!rect) return parent;
    const Vector2 corner = Vector2{parent.x, parent.y} + Vector2::Scale(rect->anchor, {parent.z, parent.w}) +
                           rect->anchoredPosition - Vector2::Scale(rect->pivot, rect->size);
    return {corner.x, corner.y, rect->size.x, rect->size.y};
}

// The right and top edges are left out, so boxes that touch never both claim a point, and an empty
// box contains none.
bool Contains(const Vector4& box, Vector2 point) {
    return point.x >= box.x && point.x < box.x + box.z && point.y >= box.y && point.y < box.y + box.w;
}

bool TakesHits(const GameObject& element) {
    // When a Graphic is present it alone decides: with raycastTarget off, a Button on the same
    // object does not make it take hits.
    if (const auto* graphic = element.GetComponent<Graphic>()) return graphic->enabled() && graphic->raycastTarget;
    return element.GetComponent<Button>() || element.GetComponent<InputField>();
}

// Children are drawn over their parent and later ones over earlier ones: look the other way.
GameObject* HitIn(GameObject& element, const Vector4& box, Vector2 point) {
    const auto& children = element.transform()->children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        GameObject& object = *(*child)->gameObject();
        // An inactive child is skipped along with everything under it.
        if (!object.activeInHierarchy()) continue;
        // Children are searched before the parent's own box is tested, so a child that sticks out
        // of its parent can still be hit.
        if (GameObject* hit = HitIn(object, BoxIn(box, object), point)) return hit;
    }
    return TakesHits(element) && Contains(box, point) ? &element : nullptr;
}

// Active screen-space canvases that no other canvas holds, in scene order.
void CollectCanvases(GameObject& object, std::vector<GameObject*>& out) {
    if (!object.activeInHierarchy()) return;
    if (ScreenCanvasOf(object)) {
        out.push_back(&object);
        // Canvases further down are reached by HitIn as part of this tree, so their own
        // sortingOrder plays no part.
        return;
    }
    for (Transform* child : object.transform()->children()) CollectCanvases(*child->gameObject(), out);
}

}  // namespace

std::optional<Vector4> ScreenBox(const GameObject& element) {
    std::vector<const GameObject*> chain;
    for (const Transform* at = element.transform(); at; at = at->parent()) {
        chain.push_back(at->gameObject());
        if (ScreenCanvasOf(*at->gameObject())) break;
    }
    // The chain holds at least the element itself, so back() is valid; it is the canvas if the
    // climb found one, else the root.
    if (!ScreenCanvasOf(*chain.back())) return std::nullopt;
    Vector4 box = ScreenRect();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) box = BoxIn(box, **it);
    return box;
}

GameObject* UiElementAt(Vector2 point) {
    std::vector<GameObject*> canvases;
    Runtime::Current().ForEachRoot([&](GameObject* root) { CollectCanvases(*root, canvases); });
    // A stable sort keeps scene order between equal sortingOrder values. The comparison can
    // dereference the canvas because only objects that have one were collected.
    std::stable_sort(canvases.begin(), canvases.end(), [](GameObject* a, GameObject* b) {
        return ScreenCanvasOf(*a)->sortingOrder < ScreenCanvasOf(*b)->sortingOrder;
    });
    for (auto canvas = canvases.rbegin(); canvas != canvases.rend(); ++canvas)
        if (GameObject* hit = HitIn(**canvas, ScreenRect(), point)) return hit;
    return nullptr;
}

}  // namespace lp

#pragma once
// Where UI elements sit on the screen, and which one a pointer at a screen point is over — for
// the window's clicks and taps (the scenario runner presses buttons by path instead).
// Points and boxes are in screen pixels from the lower-left corner, as touches are.
//
// Layout: a screen-space canvas covers the screen; an element with a RectTransform is placed
// in its parent's box by it; one without fills its parent's box. Drawing order, which the hit
// follows backwards: canvases by sortingOrder (then scene order), and within one, an element
// over its parent and later siblings over earlier ones. World-space canvases are not hit.
#include <optional>

#include "platform/engine/math/vector.h"

namespace lp {

class GameObject;

// The element's box (x, y of its lower-left corner, width, height); nullopt when it is not
// under a screen-space canvas.
std::optional<Vector4> ScreenBox(const GameObject& element);

// The top-most active element under `point` that takes pointer hits: a Graphic with
// raycastTarget set, or a Button or InputField; null when there is none.
GameObject* UiElementAt(Vector2 point);

}  // namespace lp

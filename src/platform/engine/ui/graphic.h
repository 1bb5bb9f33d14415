#pragma once
// Graphic: what the drawn UI elements share: a tint colour (its alpha fades the element) and
// whether pointer and gaze hits on the UI stop at it.
#include "platform/engine/component.h"
#include "platform/engine/math/color.h"

namespace lp {

class Graphic : public Component {
public:
    Color color = Color::white;
    bool raycastTarget = true;
};

}  // namespace lp

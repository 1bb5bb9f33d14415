#pragma once
// TextMesh: text drawn in the scene (3D text), facing -z from its object, fontSize points at
// characterSize scene units per 10 points.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math/color.h"
#include "platform/engine/render/text_anchor.h"

namespace lp {

class TextMesh : public Component {
public:
    std::string text;
    Color color = Color::white;
    int fontSize = 0;  // 0: the font's own size
    float characterSize = 1.f;
    TextAnchor anchor = TextAnchor::UpperLeft;
};

}  // namespace lp

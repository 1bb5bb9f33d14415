#pragma once
// TextMesh: text drawn in the scene (3D text) at its object, read from the object's -z side.
// characterSize scales the glyphs; anchor is where the text sits around the object's origin.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math/color.h"
#include "platform/engine/render/text_alignment.h"

namespace lp {

class TextMesh : public Component {
public:
    std::string text;
    void SetText(std::string value) { text = std::move(value); }
    Color color = Color::white;
    int fontSize = 0;  // 0: the font's own size
    float characterSize = 1.f;
    TextAlignment anchor = TextAlignment::UpperLeft;
};

}  // namespace lp

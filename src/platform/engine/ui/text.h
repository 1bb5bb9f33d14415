#pragma once
// Text: a UI label, laid out in its box by alignment.
#include <string>

#include "platform/engine/render/text_alignment.h"
#include "platform/engine/ui/graphic.h"

namespace lp {

class Text : public Graphic {
public:
    std::string text;
    void SetText(std::string value) { text = std::move(value); }
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;
};

}  // namespace lp

#pragma once
// AspectRatioFitter: keeps its object's RectTransform at aspectRatio (width / height), applied
// in LateUpdate so a ratio set during Update (a camera feed's size) shows the same frame.
//   WidthControlsHeight  height = width / ratio
//   HeightControlsWidth  width = height * ratio
//   FitInParent          the largest box of that ratio inside the parent's box (or the screen)
//   EnvelopeParent       the smallest box of that ratio that covers it
// A ratio that is not positive changes nothing.
#include <string_view>
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/component.h"

namespace lp {

enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

template <>
struct EnumNames<AspectMode> {
    static constexpr std::pair<std::string_view, AspectMode> entries[] = {
        {"None", AspectMode::None},
        {"WidthControlsHeight", AspectMode::WidthControlsHeight},
        {"HeightControlsWidth", AspectMode::HeightControlsWidth},
        {"FitInParent", AspectMode::FitInParent},
        {"EnvelopeParent", AspectMode::EnvelopeParent}};
};

class AspectRatioFitter : public Component {
public:
    float aspectRatio = 1.f;
    AspectMode aspectMode = AspectMode::None;

    // Applies the ratio now.
    void Apply();
    void LateUpdate() override { Apply(); }
};

}  // namespace lp

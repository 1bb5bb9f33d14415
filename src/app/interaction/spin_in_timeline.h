#pragma once
// SpinInTimeline: turns its object a number of times about a world axis, for a timeline event.
#include <string_view>
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/component.h"
#include "platform/tween/ease.h"

namespace lp {

class SpinInTimeline : public Component {
public:
    enum class Axis { x = 0, y = 1, z = 2 };

    float rotations = 1.f;
    Axis axis = Axis::y;
    Ease tweenType = Ease::Linear;

    // rotations × 360 degrees over `time` seconds.
    void Spin(float time);
};

template <>
struct EnumNames<SpinInTimeline::Axis> {
    static constexpr std::pair<std::string_view, SpinInTimeline::Axis> entries[] = {
        {"x", SpinInTimeline::Axis::x}, {"y", SpinInTimeline::Axis::y}, {"z", SpinInTimeline::Axis::z}};
};

}  // namespace lp

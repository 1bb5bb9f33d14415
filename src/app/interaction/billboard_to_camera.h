#pragma once
// BillboardToCamera: keeps its object's forward axis on a camera, every late frame; unless
// trackCompletely, one axis of the aim point stays the object's own, so it does not tilt there.
#include <string_view>
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace lp {

class BillboardToCamera : public Component {
public:
    enum class AxisRotatoin { X = 0, Y = 1, Z = 2 };

    AxisRotatoin axisRotation = AxisRotatoin::X;
    bool trackCompletely = false;
    Ref<Transform> cameraTransform;

    void LateUpdate() override;
};

template <>
struct EnumNames<BillboardToCamera::AxisRotatoin> {
    static constexpr std::pair<std::string_view, BillboardToCamera::AxisRotatoin> entries[] = {
        {"X", BillboardToCamera::AxisRotatoin::X},
        {"Y", BillboardToCamera::AxisRotatoin::Y},
        {"Z", BillboardToCamera::AxisRotatoin::Z}};
};

}  // namespace lp

#pragma once
// Canvas: the root of a UI tree. Screen-space canvases cover the screen (overlay: drawn over
// every camera; camera: placed planeDistance in front of worldCamera); a world-space canvas is
// a flat panel placed by its transform. Higher sortingOrder draws later.
#include <string_view>
#include <utility>

#include "platform/engine/codec_fwd.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/render/camera.h"

namespace lp {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

template <>
struct EnumNames<RenderMode> {
    static constexpr std::pair<std::string_view, RenderMode> entries[] = {
        {"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
        {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
        {"WorldSpace", RenderMode::WorldSpace}};
};

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    int sortingOrder = 0;
    float planeDistance = 100.f;

    bool screenSpace() const { return renderMode != RenderMode::WorldSpace; }
};

}  // namespace lp

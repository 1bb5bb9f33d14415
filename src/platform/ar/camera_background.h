#pragma once
// CameraBackgroundBehaviour: the AR scene's camera picture, as a texture the renderer draws
// behind the scene. The tracker's frame is copied in once per frame.
#include <memory>

#include "platform/ar/tracking.h"
#include "platform/engine/component.h"
#include "platform/engine/render/texture.h"

namespace lp::ar {

class CameraBackgroundBehaviour : public Component {
public:
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    uint64_t framesShown() const { return framesShown_; }

    void UpdateCameraBackground(const TrackingState& state);

private:
    std::shared_ptr<Texture> texture_ = std::make_shared<Texture>();
    uint64_t framesShown_ = 0;
};

}  // namespace lp::ar

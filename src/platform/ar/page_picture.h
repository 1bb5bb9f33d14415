#pragma once
// PagePicture: the camera picture of a printed area of a tracked page, straightened: on its
// object's surface (a quad lying on the page) it shows what the AR camera sees of that area,
// as if looked at square on. A camera that frames the quad (a colouring page's snapshot camera)
// then takes the child's colouring from the print. Only cameras whose culling mask holds the
// object's layer see it; the AR camera itself should not, as it shows the real page. It is made
// only in the frames such a camera draws (a snapshot camera: the one frame it is asked for).
#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace lp {
class Camera;
class Texture;
}  // namespace lp

namespace lp::ar {

class PagePicture : public Component {
public:
    int resolution = 128;  // pixels on the picture's long side
    Ref<Camera> arCamera;  // none: the scene's main camera

    const std::shared_ptr<Texture>& picture() const { return picture_; }
    // Takes the area from the current camera picture; false (the old picture kept) when the
    // area is not in front of the camera or there is no picture yet.
    bool Capture();

    void Awake() override;
    void LateUpdate() override;

private:
    std::shared_ptr<Texture> picture_;
};

}  // namespace lp::ar

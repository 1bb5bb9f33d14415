/*
 * Splits the screen between two eye cameras once, at Awake: the screen's size and dpi and the
 * viewer's size in inches go to CardboardEyeViewports, and each camera that is set gets its
 * rectangle.
 */
#include "app/vr/joogle_cardboard_rig.h"

#include "platform/device/xr_device.h"
#include "platform/engine/current.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/services/screen.h"

namespace lp {

void JoogleCardboardRig::Awake() {
    const ScreenState& screen = CurrentScreen();
    // The dpi ties pixels to inches: at 400 dpi the default width of 5.25 inches spans 2100
    // pixels. Nothing here recomputes the rectangles if the screen changes later.
    const EyeViewports eyes =
        CardboardEyeViewports(screen.width, screen.height, screen.dpi, physicalHeadsetWidth, physicalHeadsetHeight);
    if (Camera* left = leftEyeCamera.get()) left->rect = eyes.left;
    if (Camera* right = rightEyeCamera.get()) right->rect = eyes.right;
}

namespace {
[[maybe_unused]] const auto registration = Register<JoogleCardboardRig>("JoogleCardboardRig")
    .About("Sizes a stereo rig's two eye cameras to a cardboard viewer, from the screen's size and density")
    .Field("leftEyeCamera", &JoogleCardboardRig::leftEyeCamera)
        .About("the left eye's camera")
    .Field("rightEyeCamera", &JoogleCardboardRig::rightEyeCamera)
        .About("the right eye's camera")
    .Field("physicalHeadsetWidth", &JoogleCardboardRig::physicalHeadsetWidth)
        .About("inches across the viewer's picture area")
    .Field("physicalHeadsetHeight", &JoogleCardboardRig::physicalHeadsetHeight)
        .About("inches up the viewer's picture area");
}  // namespace

}  // namespace lp

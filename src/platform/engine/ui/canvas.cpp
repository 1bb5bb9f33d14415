/*
 * Registers Canvas and its authored fields during static initialisation; the resulting constant
 * exists only for that effect. Layout and hit code ask screenSpace() rather than comparing modes,
 * so ScreenSpaceOverlay and ScreenSpaceCamera canvases are both sized to the screen there.
 */
#include "platform/engine/ui/canvas.h"

#include "platform/engine/registry.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<Canvas>("Canvas")
    .About("The root of a screen's UI (pictures, text, buttons), drawn over the scene")
    .Field("renderMode", &Canvas::renderMode)
        .About("ScreenSpaceOverlay covers the screen over every camera; ScreenSpaceCamera sits planeDistance in front of "
               "worldCamera; WorldSpace is a panel placed by its transform")
    .Field("worldCamera", &Canvas::worldCamera)
        .About("the camera a ScreenSpaceCamera canvas is placed in front of")
    .Field("sortingOrder", &Canvas::sortingOrder)
        .About("a canvas with a higher one draws over one with a lower")
    .Field("planeDistance", &Canvas::planeDistance)
        .About("scene units in front of worldCamera, for ScreenSpaceCamera");
}  // namespace

}  // namespace lp

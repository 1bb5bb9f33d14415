#pragma once
// XRDevice: the engine's XR device switch. One device may be loaded at a time ("cardboard",
// the cardboard viewer, or none: ""); a load asked for takes effect at the start of the next
// frame, as a phone's XR runtime needs a frame to bring its device up. XR rendering is a
// separate switch that only means something while a device is loaded.
#include <string>
#include <string_view>

#include "platform/engine/math/vector4.h"

namespace lp {

class XRDevice {
public:
    static constexpr std::string_view kCardboard = "cardboard";

    // The loaded device's name; "" when none is loaded.
    static const std::string& loadedDeviceName();
    // Loads the device of that name (any letter case) from the start of the next frame; "" (or a
    // name no device has) unloads. The last request of a frame wins.
    static void LoadDeviceByName(std::string_view name);
    static bool enabled();
    static void SetEnabled(bool enabled);
    // Loaded, rendering on and a cardboard viewer: the screen is split for two eyes.
    static bool cardboardActive();
};

// The two eye pictures of a cardboard viewer whose picture area is `headsetWidthInches` by
// `headsetHeightInches` on a screen of that many pixels at `dpi`: viewport rects (x, y, width,
// height; fractions of the screen from its lower left) that meet at the screen's centre line
// and stand on its lower edge, each as wide as half the viewer. Nothing is clamped: a viewer
// wider than the screen gives rects that reach past its edges.
struct EyeViewports {
    Vector4 left;
    Vector4 right;
};
EyeViewports CardboardEyeViewports(int screenWidth, int screenHeight, float dpi, float headsetWidthInches,
                                   float headsetHeightInches);

}  // namespace lp

#pragma once
// XRHelper: the display-mode state of the whole process. The menu sets IsStereo and MixedMode
// once before the AR scene loads; every later scene reads them when it is created:
//   phone    IsStereo false (MixedMode ignored)
//   headset  IsStereo true, MixedMode false
//   mixed    IsStereo true, MixedMode true: AR on the bare screen, VR scenes in the viewer
// SetXRMode switches the engine's XR device; no display-mode change depends on it.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace lp {

class Routine;

class XRHelper : public Component {
public:
    enum class XRMode : int32_t { NONE = 0, CARDBOARD = 1 };

    static bool IsStereo();
    static bool& MixedMode();
    static void SetStereoMode(bool isStereo);
    static void SetMixedMode(bool isMixed);
    // Loads ("Cardboard") or unloads the XR device, then invokes `onSwitch` (may be none).
    // Returns at once; the switch completes a frame later unless the device is already loaded.
    static void SetXRMode(XRMode xrMode, Action onSwitch);

    // The same for authored buttons, which call operations of an object.
    void SetStereoModeByButton(bool isStereo) { SetStereoMode(isStereo); }
    void SetMixedModeByButton(bool isMixed) { SetMixedMode(isMixed); }
    void SetXRModeByButton(int xrMode) { SetXRMode(static_cast<XRMode>(xrMode), nullptr); }

private:
    Routine SwitchTo(XRMode xrMode, Action onSwitch);
};

}  // namespace lp

/*
 * Holds the app's display mode and switches the XR device, as two separate things. The stereo and
 * mixed flags are process-wide values that scenes read when they set up their cameras; setting
 * them doesn't touch the device. SetXRMode loads or unloads the device over a few steps and
 * doesn't change the flags, so a caller that wants both has to do both.
 */
#include "app/vr/xr_helper.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/device/xr_device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/global.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/routine/routine.h"

namespace lp {

namespace {

// Both start false, which is phone mode. The stereo helpers give mixedMode a meaning only together
// with isStereo.
struct DisplayMode {
    bool isStereo = false;
    bool mixedMode = false;
};

bool IsCardboard(std::string_view name) {
    constexpr std::string_view cardboard = "Cardboard";
    // The four-iterator form also compares lengths, so "cardboard" matches but "Card" doesn't. The
    // casts are needed because tolower is undefined for negative char values.
    return std::equal(name.begin(), name.end(), cardboard.begin(), cardboard.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

bool XRHelper::IsStereo() { return Global<DisplayMode>().isStereo; }
bool& XRHelper::MixedMode() { return Global<DisplayMode>().mixedMode; }
void XRHelper::SetStereoMode(bool isStereo) { Global<DisplayMode>().isStereo = isStereo; }
void XRHelper::SetMixedMode(bool isMixed) { Global<DisplayMode>().mixedMode = isMixed; }

void XRHelper::SetXRMode(XRMode xrMode, Action onSwitch) {
    // The switch spans frames and needs a component to run on, so each call makes its own carrier
    // object, which SwitchTo destroys at the end.
    GameObject* carrier = Runtime::Current().CreateGameObject("XRHelper");
    auto* helper = carrier->AddComponent<XRHelper>();
    helper->StartCoroutine(helper->SwitchTo(xrMode, std::move(onSwitch)));
}

Routine XRHelper::SwitchTo(XRMode xrMode, Action onSwitch) {
    switch (xrMode) {
        case XRMode::CARDBOARD:
            // When the viewer is already loaded there is no load and no frame's wait, so onSwitch
            // follows directly.
            if (!IsCardboard(XRDevice::loadedDeviceName())) {
                XRDevice::LoadDeviceByName("Cardboard");
                co_await NextFrame();
                XRDevice::SetEnabled(true);
            }
            break;
        case XRMode::NONE:
            // Applies to whichever device is loaded, not only Cardboard.
            if (!XRDevice::loadedDeviceName().empty()) {
                XRDevice::LoadDeviceByName("");
                co_await NextFrame();
                XRDevice::SetEnabled(false);
            }
            break;
        default: co_await NextFrame(); break;
    }
    if (onSwitch) onSwitch();
    // Comes last because this routine runs on the object being destroyed.
    Object::Destroy(gameObject());
}

namespace {
[[maybe_unused]] const auto registration = Register<XRHelper>("XRHelper")
    .About("The display mode of the whole app: phone, headset (IsStereo) or mixed (IsStereo and MixedMode); set from "
           "the menu before the AR scene loads")
    .StateProperty("IsStereo", [](const XRHelper&) { return XRHelper::IsStereo(); })
    .StateProperty("MixedMode", [](const XRHelper&) { return XRHelper::MixedMode(); })
    .Op("SetStereoMode", &XRHelper::SetStereoModeByButton)
        .About("true: stereo display (a cardboard viewer) from the next scene on")
    .Op("SetMixedMode", &XRHelper::SetMixedModeByButton)
        .About("true with stereo: AR scenes on the bare screen, VR scenes in the viewer")
    .Op("SetXRMode", &XRHelper::SetXRModeByButton)
        .About("0 unloads the XR device, 1 loads the cardboard viewer");
}  // namespace

}  // namespace lp

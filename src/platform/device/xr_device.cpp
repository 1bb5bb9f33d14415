/*
 * Keeps the device name and the rendering switch in one global record per program state. A load
 * request only notes the wanted name and posts one step to the runtime, which later makes it the
 * loaded name; the enabled switch changes at once. CardboardEyeViewports is separate arithmetic
 * that touches none of this.
 */
#include "platform/device/xr_device.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/current.h"
#include "platform/engine/global.h"
#include "platform/engine/runtime.h"
#include "platform/engine/services/log.h"

namespace lp {

namespace {

struct DeviceState {
    std::string loaded;
    std::string requested;
    bool loadPending = false;
    bool enabled = false;
};

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

const std::string& XRDevice::loadedDeviceName() { return Global<DeviceState>().loaded; }

void XRDevice::LoadDeviceByName(std::string_view name) {
    DeviceState& state = Global<DeviceState>();
    if (!name.empty() && !SameName(name, kCardboard))
        LogWarning("XR device \"" + std::string(name) + "\" is not supported; no device is loaded");
    // Storing the constant's own spelling lets cardboardActive compare exactly, whatever letter
    // case was asked for.
    state.requested = SameName(name, kCardboard) ? std::string(kCardboard) : std::string();
    // The step already posted reads requested when it runs, so "cardboard" followed by "" before
    // then loads nothing.
    if (state.loadPending) return;
    state.loadPending = true;
    Runtime::Current().Post(Phase::Time, [] {
        DeviceState& s = Global<DeviceState>();
        s.loadPending = false;
        s.loaded = s.requested;
    });
}

bool XRDevice::enabled() { return Global<DeviceState>().enabled; }
void XRDevice::SetEnabled(bool enabled) { Global<DeviceState>().enabled = enabled; }

bool XRDevice::cardboardActive() {
    const DeviceState* state = GlobalOrNull<DeviceState>();
    return state && state->enabled && state->loaded == kCardboard;
}

EyeViewports CardboardEyeViewports(int screenWidth, int screenHeight, float dpi, float headsetWidthInches,
                                   float headsetHeightInches) {
    const float widthIn = static_cast<float>(screenWidth) / dpi;
    const float heightIn = static_cast<float>(screenHeight) / dpi;
    // A 4.8 by 2.4 inch viewer on a 6 by 3 inch screen gives w 0.4 and h 0.8, so the eyes span 0.1
    // to 0.5 and 0.5 to 0.9.
    const float w = headsetWidthInches / widthIn * 0.5f;
    const float h = headsetHeightInches / heightIn;
    return {Vector4{0.5f - w, 0.f, w, h}, Vector4{0.5f, 0.f, w, h}};
}

}  // namespace lp

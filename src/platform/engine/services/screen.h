#pragma once
// ScreenState: what the app sees of the display and the frame-pacing requests it makes.
#include <cmath>

namespace lp {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct ScreenState {
    int width = 1280;
    int height = 720;
    float dpi = 96;
    int sleepTimeout = SleepTimeout::SystemSetting;
    int targetFrameRate = -1;  // -1: the platform default
    int vSyncCount = 1;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;

    // 0 when the dpi is unknown (0 or negative).
    float DiagonalInches() const {
        if (!(dpi > 0)) return 0;
        const double w = width;
        const double h = height;
        return static_cast<float>(std::sqrt(w * w + h * h) / dpi);
    }
};

}  // namespace lp

/*
 * Turns screen sleep off once, when the component starts; the setting is held by the runtime's
 * screen and not by the component.
 */
#include "app/shell/screen_sleep_control.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

void ScreenSleepControl::Start() { Runtime::Current().screen().sleepTimeout = SleepTimeout::NeverSleep; }

namespace {
[[maybe_unused]] const auto registration = Register<ScreenSleepControl>("ScreenSleepControl")
    .About("Keeps the screen awake from the scene's first frame on");
}  // namespace

}  // namespace lp

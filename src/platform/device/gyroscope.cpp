/*
 * Forwards each call to the current input service's gyro record, so the class keeps no state of
 * its own.
 */
#include "platform/device/gyroscope.h"

#include "platform/engine/current.h"
#include "platform/engine/services/input.h"

namespace lp {

bool DeviceGyroscope::enabled() { return CurrentInput().gyro().enabled; }
void DeviceGyroscope::SetEnabled(bool enabled) { CurrentInput().gyro().enabled = enabled; }
Quaternion DeviceGyroscope::attitude() { return CurrentInput().gyro().attitude; }

}  // namespace lp

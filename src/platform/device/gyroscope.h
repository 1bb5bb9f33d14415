#pragma once
// DeviceGyroscope: the phone's gyroscope as the head's rotation. Its attitude is what the
// device reports (on the desktop the player turns it with the mouse and the arrow keys); while
// it is off the attitude stays identity. Switching it off and on restarts its readings.
#include "platform/engine/math/quaternion.h"

namespace lp {

class DeviceGyroscope {
public:
    static bool enabled();
    static void SetEnabled(bool enabled);
    static Quaternion attitude();
};

}  // namespace lp

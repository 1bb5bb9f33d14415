#pragma once
// The headset warning's countdown: from `seconds` down by one a second, each number on every
// text that exists, then done. Shared by the hand-offs into VR scenes and the way back.
#include <string>

#include "platform/engine/ref.h"
#include "platform/routine/routine.h"

namespace lp {

class Text;

// `seconds` rounded to the nearest whole number, halves to the even neighbour ("2" for 2.5).
std::string CountdownNumber(float seconds);

// While i > 0: shows i on both texts (either may be none), waits `step`, takes 1 off i.
Routine CountDown(float seconds, Ref<Text> first, Ref<Text> second, WaitSeconds step);

}  // namespace lp

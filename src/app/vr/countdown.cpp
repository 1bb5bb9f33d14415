#include "app/vr/countdown.h"

#include <cmath>

#include "platform/engine/ui/text.h"

namespace lp {

std::string CountdownNumber(float seconds) {
    // nearbyint rounds halves to even in the default rounding mode.
    return std::to_string(static_cast<long long>(std::nearbyint(seconds)));
}

Routine CountDown(float seconds, Ref<Text> first, Ref<Text> second, WaitSeconds step) {
    for (float i = seconds; i > 0; i -= 1) {
        const std::string number = CountdownNumber(i);
        if (Text* text = first.get()) text->SetText(number);
        if (Text* text = second.get()) text->SetText(number);
        co_await step;
    }
}

}  // namespace lp

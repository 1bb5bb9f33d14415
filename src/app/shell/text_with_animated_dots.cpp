/*
 * Rewrites a Text on a timer from a coroutine that has no end of its own. Awake finds the Text
 * before Start begins the loop, and each round builds the whole line again from baseText, so a
 * changed base text shows at the next step.
 */
#include "app/shell/text_with_animated_dots.h"

#include <string_view>

#include "platform/engine/registry.h"
#include "platform/engine/ui/text.h"

namespace lp {

void TextWithAnimatedDots::Awake() { textUI_ = Ref<Text>(GetComponent<Text>()); }

void TextWithAnimatedDots::Start() { StartCoroutine(Animate()); }

Routine TextWithAnimatedDots::Animate() {
    constexpr std::string_view kDots = "...";
    while (true) {
        if (Text* text = textUI_.get()) text->SetText(baseText + std::string(kDots.substr(0, static_cast<size_t>(dotCount_))));
        // Stays within 0 to 3, the length of kDots: after three dots (3 + 1) % 4 gives 0 and the
        // line starts bare again.
        dotCount_ = (dotCount_ + 1) % 4;
        co_await WaitSeconds(timeoutBetweenDots);
    }
}

namespace {
[[maybe_unused]] const auto registration = Register<TextWithAnimatedDots>("TextWithAnimatedDots")
    .About("Animates the Text on its object: a base text followed by 0 to 3 dots, round and round")
    .Field("baseText", &TextWithAnimatedDots::baseText)
        .About("the text before the dots")
    .Field("timeoutBetweenDots", &TextWithAnimatedDots::timeoutBetweenDots)
        .About("seconds between one dot more (or none again)")
    .StateProperty("dotCount", [](const TextWithAnimatedDots& t) { return t.dotCount(); });
}  // namespace

}  // namespace lp

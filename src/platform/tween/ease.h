#pragma once
// Ease: the easing curves a tween can follow. Apart from Linear each curve comes in an in, an
// out and an in-out form, laid out curve by curve in that order, so a value's curve and
// direction are (value - 1) / 3 and (value - 1) % 3. Content names them "linear",
// "easeInQuad", "easeOutQuad", "easeInOutQuad", ... "easeInOutBounce".
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/engine/codec_fwd.h"

namespace lp {

enum class Ease : uint8_t {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

namespace ease_detail {

inline constexpr std::string_view kCurves[] = {"Quad", "Cubic", "Quart", "Quint", "Sine",
                                               "Expo", "Circ",  "Back",  "Elastic", "Bounce"};
inline constexpr std::string_view kDirections[] = {"easeIn", "easeOut", "easeInOut"};
inline constexpr size_t kCurveCount = std::size(kCurves);
inline constexpr size_t kDirectionCount = std::size(kDirections);
inline constexpr size_t kEaseCount = 1 + kCurveCount * kDirectionCount;
static_assert(static_cast<size_t>(Ease::InOutBounce) + 1 == kEaseCount, "Ease values and the name table disagree");

// Names live in fixed buffers so the name table can be built at compile time.
inline constexpr size_t kNameCapacity = 20;
using NameBuffer = std::array<char, kNameCapacity>;

constexpr NameBuffer Join(std::string_view a, std::string_view b) {
    NameBuffer out{};
    size_t n = 0;
    for (char c : a) out[n++] = c;
    for (char c : b) out[n++] = c;
    return out;
}

constexpr std::array<NameBuffer, kEaseCount> MakeNames() {
    std::array<NameBuffer, kEaseCount> names{};
    names[0] = Join("linear", "");
    for (size_t curve = 0; curve < kCurveCount; ++curve)
        for (size_t direction = 0; direction < kDirectionCount; ++direction)
            names[1 + curve * kDirectionCount + direction] = Join(kDirections[direction], kCurves[curve]);
    return names;
}
inline constexpr std::array<NameBuffer, kEaseCount> kNames = MakeNames();

constexpr std::array<std::pair<std::string_view, Ease>, kEaseCount> MakeEntries() {
    std::array<std::pair<std::string_view, Ease>, kEaseCount> entries{};
    for (size_t i = 0; i < kEaseCount; ++i) {
        size_t length = 0;
        while (length < kNameCapacity && kNames[i][length] != '\0') ++length;
        entries[i] = {std::string_view(kNames[i].data(), length), static_cast<Ease>(i)};
    }
    return entries;
}

}  // namespace ease_detail

template <>
struct EnumNames<Ease> {
    static constexpr std::array<std::pair<std::string_view, Ease>, ease_detail::kEaseCount> entries =
        ease_detail::MakeEntries();
};

// The content name of an ease ("easeOutBack").
constexpr std::string_view EaseName(Ease ease) {
    const auto index = static_cast<size_t>(ease);
    return index < ease_detail::kEaseCount ? EnumNames<Ease>::entries[index].first : std::string_view("?");
}

// Progress along the curve at t in 0..1 (clamped). Exactly 0 at t <= 0 and exactly 1 at t >= 1;
// back and elastic curves overshoot in between.
float Evaluate(Ease ease, float t);

}  // namespace lp

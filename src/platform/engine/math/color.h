/*
 * Colour arithmetic here works channel by channel on all four floats, alpha included, and leaves
 * the results unclamped. The binary operators take a colour by value and run the matching compound
 * operator on that copy. Range is enforced only on the way to bytes, where ToColor32 sends each
 * channel through ToByte; ToColor goes back by plain division.
 */
#pragma once
// Linear RGBA colour with float channels, nominally 0..1 (not clamped, so HDR values and
// intermediate sums survive), plus the 8-bit Color32 form used by images and vertex data.
#include <cmath>
#include <cstdint>
#include <iosfwd>

#include "platform/engine/math/mathf.h"

namespace lp {

struct Color {
    float r = 0.f;
    float g = 0.f;
    float b = 0.f;
    float a = 0.f;

    // Only declared here and defined constexpr after the struct, because Color is still incomplete
    // inside its own body.
    static const Color white, black, clear, red, green, blue, gray, yellow, cyan, magenta;

    // Perceived brightness (Rec. 601 weights).
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    constexpr Color& operator+=(const Color& o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
    constexpr Color& operator-=(const Color& o) { r -= o.r; g -= o.g; b -= o.b; a -= o.a; return *this; }
    constexpr Color& operator*=(const Color& o) { r *= o.r; g *= o.g; b *= o.b; a *= o.a; return *this; }
    // Alpha scales too: white times 0.5 is half-transparent grey, not opaque grey. WithAlpha puts
    // a chosen alpha back.
    constexpr Color& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    constexpr Color& operator/=(float s) { r /= s; g /= s; b /= s; a /= s; return *this; }
    friend constexpr Color operator+(Color x, const Color& y) { return x += y; }
    friend constexpr Color operator-(Color x, const Color& y) { return x -= y; }
    friend constexpr Color operator*(Color x, const Color& y) { return x *= y; }
    friend constexpr Color operator*(Color x, float s) { return x *= s; }
    friend constexpr Color operator*(float s, Color x) { return x *= s; }
    friend constexpr Color operator/(Color x, float s) { return x /= s; }
    // Exact comparison, so a colour with a NaN channel differs even from itself; ApproxEqual suits
    // computed values.
    friend constexpr bool operator==(const Color&, const Color&) = default;

    // A t outside 0..1 extrapolates: a channel going from 0.2 to 0.6 reaches 0.8 at t = 1.5.
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }
};

inline constexpr Color Color::white{1.f, 1.f, 1.f, 1.f};
inline constexpr Color Color::black{0.f, 0.f, 0.f, 1.f};
// Same as a default-constructed Color; it differs from black only in alpha.
inline constexpr Color Color::clear{0.f, 0.f, 0.f, 0.f};
inline constexpr Color Color::red{1.f, 0.f, 0.f, 1.f};
inline constexpr Color Color::green{0.f, 1.f, 0.f, 1.f};
inline constexpr Color Color::blue{0.f, 0.f, 1.f, 1.f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.f};
inline constexpr Color Color::yellow{1.f, 1.f, 0.f, 1.f};
inline constexpr Color Color::cyan{0.f, 1.f, 1.f, 1.f};
inline constexpr Color Color::magenta{1.f, 0.f, 1.f, 1.f};

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

// Clamps to 0..1 and rounds to the nearest byte; NaN becomes 0.
constexpr std::uint8_t ToByte(float channel) {
    // The negated test also catches NaN, which fails every ordered comparison; converting NaN to
    // an integer would be undefined.
    if (!(channel > 0.f)) return 0;
    // Must come before the cast, since a large or infinite channel would not fit the byte.
    if (channel >= 1.f) return 255;
    // The cast truncates, so adding 0.5 rounds: 0.5 becomes 127.5, then 128.
    return static_cast<std::uint8_t>(channel * 255.f + 0.5f);
}
constexpr Color32 ToColor32(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
// Every byte survives a round trip through ToByte: 128 becomes about 0.502, which scales back to
// 128.
constexpr Color ToColor(const Color32& c) {
    return {static_cast<float>(c.r) / 255.f, static_cast<float>(c.g) / 255.f, static_cast<float>(c.b) / 255.f,
            static_cast<float>(c.a) / 255.f};
}

// The tolerance is absolute and applies to each channel separately; a NaN in either colour makes
// the result false.
inline bool ApproxEqual(const Color& x, const Color& y, float eps = 1e-5f) {
    return std::fabs(x.r - y.r) <= eps && std::fabs(x.g - y.g) <= eps && std::fabs(x.b - y.b) <= eps &&
           std::fabs(x.a - y.a) <= eps;
}

std::ostream& operator<<(std::ostream& os, const Color& c);
std::ostream& operator<<(std::ostream& os, const Color32& c);

}  // namespace lp

#include "platform/engine/render/image_size.h"

#include <cstdint>

namespace lp {

namespace {

uint32_t Byte(std::string_view b, size_t i) { return static_cast<uint8_t>(b[i]); }
uint32_t BigEndian16(std::string_view b, size_t i) { return Byte(b, i) << 8 | Byte(b, i + 1); }
uint32_t BigEndian32(std::string_view b, size_t i) { return BigEndian16(b, i) << 16 | BigEndian16(b, i + 2); }

std::optional<ImageSize> Sized(uint32_t width, uint32_t height, std::string_view format) {
    // PNG allows up to 2^31 - 1; anything that does not fit an int is not an image we can show.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
    return ImageSize{static_cast<int>(width), static_cast<int>(height), format};
}

// The signature, then the IHDR chunk, which must come first: length, type, width, height.
std::optional<ImageSize> ReadPng(std::string_view b) {
    if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
    return Sized(BigEndian32(b, 16), BigEndian32(b, 20), "png");
}

// Walks the marker segments up to the first start-of-frame, which holds the size.
std::optional<ImageSize> ReadJpeg(std::string_view b) {
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (Byte(b, at) != 0xFF) return std::nullopt;
        const uint32_t marker = Byte(b, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
        const uint32_t length = BigEndian16(b, at + 2);
        if (length < 2) return std::nullopt;
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // length, precision, height, width
            if (at + 9 > b.size()) return std::nullopt;
            return Sized(BigEndian16(b, at + 7), BigEndian16(b, at + 5), "jpeg");
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageSize> ReadImageSize(std::string_view bytes) {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    if (bytes.starts_with(kPng)) return ReadPng(bytes);
    if (bytes.size() >= 3 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xD8 && Byte(bytes, 2) == 0xFF)
        return ReadJpeg(bytes);
    return std::nullopt;
}

}  // namespace lp

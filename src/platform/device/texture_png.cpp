/*
 * Copies the pixels out as RGBA bytes, turns the rows over in that copy, and encodes it, leaving
 * the texture untouched.
 */
#include "platform/device/texture_png.h"

#include <cstring>
#include <vector>

#include "platform/engine/render/texture.h"
#include "platform/render/png.h"

namespace lp::device {

std::string EncodeToPNG(const Texture& texture) {
    const int width = texture.width(), height = texture.height();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The copy below reads count pixels, so a pixel list of another length must stop here.
    if (count == 0 || texture.pixels().size() != count) return {};
    std::vector<uint8_t> rgba(count * 4);
    static_assert(sizeof(Color32) == 4);
    std::memcpy(rgba.data(), texture.pixels().data(), rgba.size());
    render::FlipRows(rgba.data(), width, height);
    const std::vector<uint8_t> png = render::EncodePng(width, height, rgba.data());
    return std::string(png.begin(), png.end());
}

}  // namespace lp::device

#pragma once
// A texture's pixels as the bytes of a PNG file (the texture keeps its rows from the bottom, a
// PNG from the top).
#include <string>

namespace lp {
class Texture;
}

namespace lp::device {

// Empty for an empty texture or one whose pixels are not filled.
std::string EncodeToPNG(const Texture& texture);

}  // namespace lp::device

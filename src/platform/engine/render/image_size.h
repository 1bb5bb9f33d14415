#pragma once
// Reads an image's pixel size from its header without decoding it: PNG and JPEG.
#include <optional>
#include <string_view>

namespace lp {

struct ImageSize {
    int width = 0;
    int height = 0;
    std::string_view format;  // "png" or "jpeg"
};

// The size in `bytes` (the file's start, or all of it); none for other formats, truncated
// headers or a zero size.
std::optional<ImageSize> ReadImageSize(std::string_view bytes);

}  // namespace lp

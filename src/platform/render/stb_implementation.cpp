// The one place stb's decoders and encoder are compiled.
#include <zlib.h>

#include <cstdlib>

namespace {
// stb's own deflate takes a third of a second for a 1280x720 frame; zlib's fastest level takes a
// small part of that, which is what a run writing a PNG every few frames needs.
unsigned char* ZlibCompress(unsigned char* data, int size, int* outSize, int /*quality*/) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    if (!out) return nullptr;
    if (compress2(out, &bound, data, static_cast<uLong>(size), Z_BEST_SPEED) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outSize = static_cast<int>(bound);
    return out;
}
}  // namespace

#define STBIW_ZLIB_COMPRESS ZlibCompress
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {
// stb tries all five row filters on every row and keeps the best; Paeth alone is about as small
// for rendered frames and takes a fifth of the work.
[[maybe_unused]] const bool kPaethRows = (stbi_write_force_png_filter = 4, true);
}  // namespace

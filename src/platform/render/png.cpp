/*
 * Turns RGBA pixels into PNG bytes and image bytes into RGBA pixels through stb, in memory; the
 * file functions wrap these. WritePng encodes fully before it touches the disk, and ReadImage
 * loads the whole file before decoding. Failures come back as false or an empty vector, with the
 * reason passed through Fail, which accepts a null `error`.
 */
#include "platform/render/png.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include <unistd.h>

namespace lp::render {

namespace {

// The callback stb hands its output to; `context` is EncodePng's vector.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgbaTopFirst) {
    std::vector<uint8_t> encoded;
    if (width <= 0 || height <= 0 || !rgbaTopFirst) return encoded;
    // Four channels with rows packed tightly, hence width * 4 bytes from one row to the next. A
    // failed encode is cleared, so empty is the one sign of failure.
    if (!stbi_write_png_to_func(AppendBytes, &encoded, width, height, 4, rgbaTopFirst, width * 4)) encoded.clear();
    return encoded;
}

bool WritePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgbaTopFirst, std::string* error) {
    if (width <= 0 || height <= 0 || !rgbaTopFirst) {
        Fail(error, "no picture to write to " + path.string());
        return false;
    }
    const std::vector<uint8_t> encoded = EncodePng(width, height, rgbaTopFirst);
    if (encoded.empty()) {
        Fail(error, "could not encode " + path.string() + " as PNG");
        return false;
    }
    // Beside the target, so the rename stays on one file system; the pid keeps two writers apart.
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
        // Flushed before the test, as a full disk may show up only when buffered bytes are written
        // out. The test also catches a file that did not open.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            Fail(error, "could not write " + path.string());
            return false;
        }
    }
    std::error_code ec;
    // The stream was closed at the end of the block above, so the file is complete before it takes
    // the target's name.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        Fail(error, "could not write " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool DecodeImage(std::string_view bytes, Image& out, std::string* error) {
    // stb takes the length as an int.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        Fail(error, bytes.empty() ? "empty file" : "file too large");
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // Owns stb's buffer, so it is freed on each way out.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                              &height, &channels, 4),
        stbi_image_free);
    if (!pixels) {
        Fail(error, std::string("not a readable PNG or JPEG image (") + stbi_failure_reason() + ")");
        return false;
    }
    out.width = width;
    out.height = height;
    // Multiplied as size_t, because width * height * 4 can pass the range of int.
    out.rgba.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return true;
}

bool ReadImage(const std::filesystem::path& path, Image& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(error, "cannot open " + path.string());
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (!DecodeImage(bytes, out, &why)) {
        Fail(error, path.string() + ": " + why);
        return false;
    }
    return true;
}

void FlipRows(uint8_t* rgba, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * 4;
    // The two rows meet in the middle: with height 5, rows 0 and 4 swap, then 1 and 3, and row 2
    // stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba + static_cast<size_t>(top) * stride, rgba + static_cast<size_t>(top + 1) * stride,
                         rgba + static_cast<size_t>(bottom) * stride);
}

}  // namespace lp::render

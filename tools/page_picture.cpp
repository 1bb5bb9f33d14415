/*
 * Decodes a picture file into a cairo image surface, converting its RGBA bytes to cairo's
 * premultiplied words. For a JPEG it also attaches the original file bytes to the surface. Each
 * failure sets the error text and returns a null surface.
 */
#include "tools/page_picture.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform/render/png.h"

namespace lp::tools {

CairoSurface ReadPagePicture(const std::filesystem::path& file, std::string* error) {
    CairoSurface none(nullptr, cairo_surface_destroy);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = file.string() + ": cannot open the picture";
        return none;
    }
    // Held on the heap because a JPEG's bytes may pass to cairo and outlive this call.
    auto bytes = std::make_unique<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    render::Image image;
    if (std::string why; !render::DecodeImage(*bytes, image, &why)) {
        *error = file.string() + ": " + why;
        return none;
    }
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height), cairo_surface_destroy);
    // Cairo returns an error surface, not null, when it cannot create one, so the status has to be
    // asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        *error = file.string() + ": too large to print (" + std::to_string(image.width) + "x" + std::to_string(image.height) + ")";
        return none;
    }
    // Cairo's pixels are premultiplied, one native-endian 0xAARRGGBB word each.
    unsigned char* rows = cairo_image_surface_get_data(surface.get());
    // Rows may be padded, so they are stepped by cairo's stride and not by width times 4.
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface.get()));
    const uint8_t* p = image.rgba.data();
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(rows + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image.width; ++x, p += 4) {
            const uint32_t a = p[3];
            // Adding 127 rounds to the nearest value: 200 at alpha 128 becomes 25727 / 255 = 100,
            // and alpha 255 leaves a colour unchanged.
            const auto premultiplied = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | premultiplied(p[0]) << 16 | premultiplied(p[1]) << 8 | premultiplied(p[2]);
        }
    }
    // Cairo must be told that its pixels were written directly, or it may use stale copies.
    cairo_surface_mark_dirty(surface.get());
    if (bytes->starts_with("\xFF\xD8\xFF")) {
        // From here cairo owns the string and calls release once the surface no longer needs it;
        // if attaching fails, release is not called.
        std::string* jpeg = bytes.release();
        const auto release = [](void* data) { delete static_cast<std::string*>(data); };
        if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(jpeg->data()),
                                        jpeg->size(), release, jpeg) != CAIRO_STATUS_SUCCESS)
            delete jpeg;  // the pixels still print
    }
    return surface;
}

}  // namespace lp::tools

#pragma once
// A page's picture as cairo draws it onto a sheet.
#include <cairo.h>

#include <filesystem>
#include <memory>
#include <string>

namespace lp::tools {

using CairoSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The PNG or JPEG in `file`; a JPEG also carries its own bytes, which a PDF takes as they are:
// smaller, and not compressed a second time. Null, with the reason naming the file, when it
// cannot be read.
CairoSurface ReadPagePicture(const std::filesystem::path& file, std::string* error);

}  // namespace lp::tools

#pragma once
// Pictures in and out: PNG writing (photos, screenshots, references) and PNG/JPEG reading
// (textures, reference images).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lp::render {

// 8-bit RGBA, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The PNG file's bytes; empty for an empty picture.
std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgbaTopFirst);

// Writes a PNG through a temporary file renamed into place, so a reader never sees half a
// picture. False (and why, in `error`) when it cannot.
bool WritePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgbaTopFirst, std::string* error);

// Decodes PNG or JPEG bytes (any channel count, to RGBA). False, with the reason, for
// anything else or a damaged picture.
bool DecodeImage(std::string_view bytes, Image& out, std::string* error);
bool ReadImage(const std::filesystem::path& path, Image& out, std::string* error);

// Turns the rows upside down in place (top-first <-> bottom-first).
void FlipRows(uint8_t* rgba, int width, int height);

}  // namespace lp::render

#pragma once
// Reading a page picture from a file, refusing what would only look like one: OpenCV decodes a
// JPEG or PNG that was cut short into a picture whose missing rows are grey, so the file is
// walked to its end-of-image marker before it is decoded.
#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace lp::vision {

// Pages and frames smaller than this on a side hold too little to find anything in.
inline constexpr int kMinimumPictureSide = 32;

// The picture in `file`, 8-bit BGR; empty, with the reason in `problem` (missing, not a PNG or
// JPEG picture, cut short, too small), when it cannot be used. `crc`, when given, gets the
// CRC-32 of the bytes the picture was decoded from, the whole file.
cv::Mat ReadPictureFile(const std::filesystem::path& file, std::string* problem, std::uint32_t* crc = nullptr);

}  // namespace lp::vision

#include "platform/ar/vision/picture_file.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace lp::vision {

namespace {

bool StartsWith(const std::vector<unsigned char>& bytes, std::initializer_list<unsigned char> head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

// A complete JPEG ends with its end-of-image marker (some writers pad after it); a complete PNG
// with its IEND chunk.
bool CutShort(const std::vector<unsigned char>& bytes) {
    if (StartsWith(bytes, {0xFF, 0xD8})) {
        size_t end = bytes.size();
        while (end > 2 && (bytes[end - 1] == 0x00 || bytes[end - 1] == 0xFF)) --end;
        return !(end >= 4 && bytes[end - 2] == 0xFF && bytes[end - 1] == 0xD9);
    }
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G'})) {
        static constexpr std::array<unsigned char, 8> kEnd{'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        return bytes.size() < 8 || !std::equal(kEnd.begin(), kEnd.end(), bytes.end() - 8);
    }
    return false;
}

}  // namespace

cv::Mat ReadPictureFile(const std::filesystem::path& file, std::string* problem) {
    auto fail = [&](std::string why) {
        if (problem) *problem = std::move(why);
        return cv::Mat();
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail("no such file");
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) return fail("cannot be read");
    const bool known = StartsWith(bytes, {0xFF, 0xD8}) || StartsWith(bytes, {0x89, 'P', 'N', 'G'});
    if (!known) return fail("not a PNG or JPEG picture");
    if (CutShort(bytes)) return fail("the picture is damaged: the file is cut short");
    cv::Mat picture;
    try {
        picture = cv::imdecode(bytes, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        picture.release();
    }
    if (picture.empty()) return fail("the picture is damaged: it cannot be decoded");
    if (picture.cols < kMinimumPictureSide || picture.rows < kMinimumPictureSide)
        return fail("too small (" + std::to_string(picture.cols) + "x" + std::to_string(picture.rows) + " px; at least " +
                    std::to_string(kMinimumPictureSide) + " px a side)");
    return picture;
}

}  // namespace lp::vision

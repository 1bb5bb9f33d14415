#include "platform/ar/vision/picture_file.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/ar/vision/target_data_crc.h"

namespace lp::vision {

namespace {

bool StartsWith(const std::vector<unsigned char>& bytes, std::initializer_list<unsigned char> head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

// Walks a JPEG's segments and scans from SOI to its end-of-image marker; data after that (a
// phone's trailer, a motion photo's video) is not the picture's. False when the file ends first.
bool JpegComplete(const std::vector<unsigned char>& bytes) {
    size_t at = 2;
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xFF) {  // entropy-coded data: on to the next marker
            ++at;
            continue;
        }
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xD9) return true;
        if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {  // stuffing, fill, restarts
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (at + 3 >= bytes.size()) return false;
        at += 2 + ((size_t(bytes[at + 2]) << 8) | bytes[at + 3]);  // a segment: its length counts itself
    }
    return false;
}

// A complete PNG ends with its IEND chunk.
bool CutShort(const std::vector<unsigned char>& bytes) {
    if (StartsWith(bytes, {0xFF, 0xD8})) return !JpegComplete(bytes);
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G'})) {
        static constexpr std::array<unsigned char, 8> kEnd{'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        return bytes.size() < 8 || std::search(bytes.begin(), bytes.end(), kEnd.begin(), kEnd.end()) == bytes.end();
    }
    return false;
}

}  // namespace

cv::Mat ReadPictureFile(const std::filesystem::path& file, std::string* problem, std::uint32_t* crc) {
    auto fail = [&](std::string why) {
        if (problem) *problem = std::move(why);
        return cv::Mat();
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail("no such file");
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) return fail("cannot be read");
    if (crc) *crc = Crc32(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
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

// The bytes as a book's tracker data: the .xml text, then "\n--\n", then the .dat bytes (no
// separator: all .xml, an empty .dat). Loaded as they are, then once more with the .dat's
// payload length and checksum fixed up, so payload edits reach the decoder instead of stopping
// at the checksum. A TargetDataError is an ordinary answer. Whatever loads must write out again
// and load back identical; anything else counts as a finding.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ar/vision/target_data.h"
#include "platform/ar/vision/target_data_crc.h"
#include "platform/ar/vision/target_data_dat.h"
#include "platform/ar/vision/target_data_xml.h"

namespace {

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    if (a.size() != b.size() || a.type() != b.type()) return false;
    for (int row = 0; row < a.rows; ++row)
        if (std::memcmp(a.ptr(row), b.ptr(row), a.cols * a.elemSize()) != 0) return false;
    return true;
}

bool Same(const lp::vision::TargetRecord& a, const lp::vision::TargetRecord& b) {
    if (a.name != b.name || !SameBits(a.widthM, b.widthM) || !SameBits(a.heightM, b.heightM) ||
        a.imageWidth != b.imageWidth || a.imageHeight != b.imageHeight || a.keypoints.size() != b.keypoints.size() ||
        !SameBits(a.referenceScale, b.referenceScale) || !SameBytes(a.descriptors, b.descriptors) ||
        a.reference.size() != b.reference.size() ||
        !std::ranges::equal(a.reference.bytes(), b.reference.bytes()))
        return false;
    for (std::size_t i = 0; i < a.keypoints.size(); ++i) {
        const cv::KeyPoint& x = a.keypoints[i];
        const cv::KeyPoint& y = b.keypoints[i];
        if (!SameBits(x.pt.x, y.pt.x) || !SameBits(x.pt.y, y.pt.y) || !SameBits(x.size, y.size) ||
            !SameBits(x.angle, y.angle) || !SameBits(x.response, y.response) || x.octave != y.octave ||
            x.class_id != y.class_id)
            return false;
    }
    return true;
}

void Load(std::string_view xml, std::string_view dat) {
    lp::vision::TargetDatabase db;
    try {
        db = lp::vision::ParseDatabase(xml, dat, "fuzz.xml", "fuzz.dat");
    } catch (const lp::vision::TargetDataError&) {
        return;
    }
    // The writer must accept all the reader does, and the two must agree on every bit.
    const lp::vision::TargetDatabase again = lp::vision::ParseDatabase(
        lp::vision::FormatTargetXml(db, "again.xml"), lp::vision::EncodeTargetDat(db, "again.dat"), "again.xml", "again.dat");
    if (again.name != db.name || again.targets.size() != db.targets.size() || again.indexKeys != db.indexKeys) std::abort();
    for (std::size_t i = 0; i < db.targets.size(); ++i)
        if (!Same(db.targets[i], again.targets[i])) std::abort();
}

// The header's payload length (at 16) and CRC-32 (at 24) made to fit what follows it.
std::string Resealed(std::string_view dat) {
    constexpr std::size_t kHeaderBytes = 32;
    std::string sealed(dat);
    const std::uint64_t length = sealed.size() - kHeaderBytes;
    const std::uint32_t crc = lp::vision::Crc32(std::string_view(sealed).substr(kHeaderBytes));
    for (int i = 0; i < 8; ++i) sealed[16 + i] = static_cast<char>(length >> (8 * i));
    for (int i = 0; i < 4; ++i) sealed[24 + i] = static_cast<char>(crc >> (8 * i));
    return sealed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n--\n");
    const std::string_view xml = input.substr(0, split);
    const std::string_view dat = split == std::string_view::npos ? std::string_view() : input.substr(split + 4);
    Load(xml, dat);
    if (dat.size() >= 32) Load(xml, Resealed(dat));
    return 0;
}

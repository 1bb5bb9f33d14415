#include "platform/ar/vision/reference_picture.h"

#include <opencv2/imgcodecs.hpp>

#include <stdexcept>
#include <utility>
#include <vector>

namespace lp::vision {

ReferencePicture ReferencePicture::Compress(const cv::Mat& gray, int quality) {
    if (gray.empty()) return {};
    if (gray.dims != 2 || gray.type() != CV_8UC1) throw std::invalid_argument("the reference picture must be 8-bit grey");
    auto jpeg = std::make_shared<std::vector<uint8_t>>();
    if (!cv::imencode(".jpg", gray, *jpeg, {cv::IMWRITE_JPEG_QUALITY, quality}))
        throw std::invalid_argument("the reference picture cannot be compressed");
    const std::span<const uint8_t> bytes(*jpeg);
    return Compressed(bytes, gray.size(), std::move(jpeg));
}

ReferencePicture ReferencePicture::Compressed(std::span<const uint8_t> jpeg, cv::Size size, std::shared_ptr<const void> owner) {
    ReferencePicture picture;
    if (jpeg.empty()) return picture;
    picture.bytes_ = jpeg;
    picture.size_ = size;
    picture.owner_ = std::move(owner);
    return picture;
}

cv::Size ReferencePicture::JpegSize(std::span<const uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return {};
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return {};
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return {};  // the end, or the pixels, before any frame header
        const size_t length = size_t{b[i + 2]} << 8 | b[i + 3];
        if (length < 2) return {};
        // SOF0..SOF15, less DHT, JPG and DAC, which share the range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 7 || i + 9 > b.size()) return {};
            const int height = b[i + 5] << 8 | b[i + 6], width = b[i + 7] << 8 | b[i + 8];
            return {width, height};
        }
        i += 2 + length;
    }
    return {};
}

cv::Mat ReferencePicture::Decode() const {
    // What the header says is checked first: a crafted file must not make the decoder allocate more.
    if (bytes_.empty() || JpegSize(bytes_) != size_) return {};
    // A header over the bytes, not a copy: imdecode only reads them.
    const cv::Mat encoded(1, static_cast<int>(bytes_.size()), CV_8UC1, const_cast<uint8_t*>(bytes_.data()));
    cv::Mat pixels;
    try {
        pixels = cv::imdecode(encoded, cv::IMREAD_GRAYSCALE);
    } catch (const cv::Exception&) {
        return {};
    }
    if (pixels.size() != size_ || pixels.type() != CV_8UC1) return {};
    return pixels;
}

}  // namespace lp::vision

#pragma once
// ReferencePicture: a page's own picture in grey, scaled down, for the appearance check and for
// following the page from frame to frame. Kept as JPEG and decoded only when asked for: of a
// long book's pages, few are ever looked at closely, so most are never decoded at all.
#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <span>

namespace lp::vision {

class ReferencePicture {
public:
    // JPEG; measured with a 512-pixel picture, corners and recall are as with the raw pixels.
    static constexpr int kQuality = 80;

    ReferencePicture() = default;
    // `gray`: 8-bit, one channel. Throws std::invalid_argument for another kind of picture.
    static ReferencePicture Compress(const cv::Mat& gray, int quality = kQuality);
    // JPEG bytes said to hold a picture of `size`, which `owner` keeps alive.
    static ReferencePicture Compressed(std::span<const uint8_t> jpeg, cv::Size size, std::shared_ptr<const void> owner);
    // The size a JPEG's frame header gives, read before any pixel is: what decoding it would
    // allocate. Empty when the bytes are no JPEG.
    static cv::Size JpegSize(std::span<const uint8_t> jpeg);

    bool empty() const { return bytes_.empty(); }
    cv::Size size() const { return size_; }
    std::span<const uint8_t> bytes() const { return bytes_; }
    // The pixels, decoded anew on each call (safe from any thread); empty when there is no picture
    // or its bytes do not decode to a grey picture of its size.
    cv::Mat Decode() const;

private:
    std::span<const uint8_t> bytes_;
    cv::Size size_;
    std::shared_ptr<const void> owner_;
};

}  // namespace lp::vision

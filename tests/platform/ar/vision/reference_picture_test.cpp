/*
 * Compresses a grey test page to JPEG and checks that it decodes to nearly the same picture, then
 * feeds ReferencePicture bytes that are not a JPEG of the size stated for them. JpegSize reads the
 * size from the header alone, and Decode has to give nothing when that differs from the stated
 * size.
 */
#include "platform/ar/vision/reference_picture.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <stdexcept>
#include <vector>

#include "vision_pictures.h"

namespace lp::vision {
namespace {

// One channel, 300 wide and 400 high; Compress throws on a three-channel picture.
cv::Mat GreyPage() {
    cv::Mat gray;
    cv::cvtColor(test::MakePage({.seed = 3, .size = {300, 400}}), gray, cv::COLOR_BGR2GRAY);
    return gray;
}

TEST(ReferencePicture, DecodesToNearlyThePictureItWasMadeFrom) {
    const cv::Mat page = GreyPage();
    const ReferencePicture picture = ReferencePicture::Compress(page);
    EXPECT_EQ(picture.size(), page.size());
    // Half a byte a pixel: under 60000 bytes for 120000 pixels.
    EXPECT_LT(picture.bytes().size(), page.total() / 2) << "compressed";
    const cv::Mat decoded = picture.Decode();
    ASSERT_EQ(decoded.size(), page.size());
    ASSERT_EQ(decoded.type(), CV_8UC1);
    EXPECT_GT(cv::PSNR(decoded, page), 30) << "close to the page";
    EXPECT_EQ(ReferencePicture::JpegSize(picture.bytes()), page.size());
    EXPECT_TRUE(ReferencePicture::Compress(cv::Mat()).empty());
    EXPECT_TRUE(ReferencePicture().Decode().empty());
    EXPECT_THROW(ReferencePicture::Compress(cv::Mat(4, 4, CV_8UC3)), std::invalid_argument);
}

// Bytes from a file are only decoded when their header gives the size the file says, so a
// crafted file cannot make the decoder allocate more; and bytes that do not decode give none.
TEST(ReferencePicture, BytesThatAreNotAJpegOfItsSizeDecodeToNothing) {
    const cv::Mat page = GreyPage();
    const ReferencePicture good = ReferencePicture::Compress(page);
    const std::vector<uint8_t> jpeg(good.bytes().begin(), good.bytes().end());
    std::vector<uint8_t> png;
    cv::imencode(".png", page, png);
    std::vector<uint8_t> noFrame = jpeg;
    noFrame.resize(20);
    std::vector<uint8_t> broken = jpeg;
    broken.resize(broken.size() / 2);
    // Of a 1000-byte JPEG, 500 bytes stay and the last 250 of them become 0xFF. The frame header
    // near the front survives, so JpegSize still reads the page's size.
    std::fill(broken.begin() + static_cast<long>(broken.size()) / 2, broken.end(), 0xFF);

    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        cv::Size said;
        cv::Size header;  // what JpegSize reads
    };
    const Case cases[] = {
        {"another size said", &jpeg, {300, 401}, page.size()},
        {"a PNG", &png, page.size(), {}},
        {"cut before its frame header", &noFrame, page.size(), {}},
        {"its pixels cut short and spoilt", &broken, page.size(), page.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReferencePicture::JpegSize(*c.bytes), c.header);
        // Each case gets its own copy of the bytes, handed over together with the shared pointer
        // that owns them.
        const auto owner = std::make_shared<std::vector<uint8_t>>(*c.bytes);
        const ReferencePicture picture = ReferencePicture::Compressed(*owner, c.said, owner);
        const cv::Mat decoded = picture.Decode();
        // The spoilt JPEG has a matching header, so a decoder may give a partial picture or none;
        // both pass, as long as the size is the stated one.
        if (!decoded.empty()) {
            EXPECT_EQ(decoded.size(), c.said) << "a picture of another size is never given";
        }
        if (c.header != c.said) {
            EXPECT_TRUE(decoded.empty());
        }
    }
}

}  // namespace
}  // namespace lp::vision

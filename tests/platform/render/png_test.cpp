/*
 * Sends pictures through files in temporary folders and compares what comes back: Checker makes
 * RGBA bytes, WritePng stores them, and ReadImage or DecodeImage returns them or fails with a
 * reason. JPEG reading is tried on a file made by ffmpeg, and FlipRows on bytes in memory alone.
 */
#include "platform/render/png.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp::render {
namespace {

// Derives each pixel from its index rather than from squares, so shifted rows or swapped channels
// would show in a comparison. Every third pixel is half clear, so a lost alpha would show too.
Image Checker(int width, int height) {
    Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height) * 4)};
    for (int i = 0; i < width * height; ++i) {
        uint8_t* p = &image.rgba[static_cast<size_t>(i) * 4];
        // The casts wrap at 256: pixel 40 has red 280 - 256 = 24, green 520 - 512 = 8 and blue
        // 215.
        p[0] = static_cast<uint8_t>(i * 7), p[1] = static_cast<uint8_t>(i * 13), p[2] = static_cast<uint8_t>(255 - i);
        p[3] = static_cast<uint8_t>(i % 3 ? 255 : 128);
    }
    return image;
}

TEST(PngTest, WrittenPicturesReadBackExactlyAndLeaveNoTemporaryFile) {
    test::TempContent folder;
    const Image picture = Checker(13, 7);
    const auto file = folder.root() / "picture.png";
    std::string error;
    ASSERT_TRUE(WritePng(file, picture.width, picture.height, picture.rgba.data(), &error)) << error;
    ASSERT_TRUE(WritePng(file, picture.width, picture.height, picture.rgba.data(), &error)) << "over an existing one: " << error;
    Image back;
    ASSERT_TRUE(ReadImage(file, back, &error)) << error;
    EXPECT_EQ(back.width, 13);
    EXPECT_EQ(back.height, 7);
    EXPECT_EQ(back.rgba, picture.rgba);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.root())) ++files;
    EXPECT_EQ(files, 2) << "the picture and the scenes folder, nothing else";
}

TEST(PngTest, WritingWhereNoFileCanBeMadeFailsWithTheReason) {
    test::TempContent folder;
    const Image picture = Checker(4, 4);
    std::string error;
    EXPECT_FALSE(WritePng(folder.root() / "no-such-folder" / "p.png", 4, 4, picture.rgba.data(), &error));
    EXPECT_NE(error.find("p.png"), std::string::npos) << error;
    // Here the folder exists, so it is the zero width alone that makes the call fail.
    EXPECT_FALSE(WritePng(folder.root() / "empty.png", 0, 4, picture.rgba.data(), &error));
}

TEST(PngTest, DamagedOrForeignBytesDoNotDecode) {
    test::TempContent folder;
    const Image picture = Checker(16, 16);
    const auto file = folder.root() / "whole.png";
    ASSERT_TRUE(WritePng(file, 16, 16, picture.rgba.data(), nullptr));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half of a real PNG still has a good header, "GIF89a" is another format's signature, and the
    // last has no bytes at all; each must fail and say why.
    for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2), std::string("GIF89a"), std::string()}) {
        Image out;
        std::string error;
        EXPECT_FALSE(DecodeImage(damaged, out, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    Image out;
    EXPECT_FALSE(ReadImage(folder.root() / "missing.png", out, &error));
    EXPECT_NE(error.find("missing.png"), std::string::npos);
}

TEST(PngTest, JpegPicturesDecodeToRgba) {
    test::TempContent folder;
    const auto file = folder.root() / "photo.jpg";
    test::RunFfmpeg({"-f", "lavfi", "-i", "color=c=0xE02010:s=24x16", "-frames:v", "1", file.string()});
    Image image;
    std::string error;
    ASSERT_TRUE(ReadImage(file, image, &error)) << error;
    EXPECT_EQ(image.width, 24);
    EXPECT_EQ(image.height, 16);
    // The pixel at x 12, y 8 is number 8 * 24 + 12 = 204, so its bytes start at 816.
    const uint8_t* middle = &image.rgba[static_cast<size_t>(8 * 24 + 12) * 4];
    // JPEG is lossy, so the colour may be off by a few levels. It has no alpha, so the decoder
    // must fill in 255.
    EXPECT_NEAR(middle[0], 0xE0, 8);
    EXPECT_NEAR(middle[1], 0x20, 8);
    EXPECT_NEAR(middle[2], 0x10, 8);
    EXPECT_EQ(middle[3], 255);
}

TEST(PngTest, FlippingRowsTwiceGivesThePictureBack) {
    Image picture = Checker(5, 4);
    // Copied first, because FlipRows works in place.
    const std::vector<uint8_t> original = picture.rgba;
    FlipRows(picture.rgba.data(), 5, 4);
    // A row is 5 pixels of 4 bytes, so the first 20 bytes must now be the old last 20. Without
    // this check a FlipRows that did nothing would pass the one below.
    EXPECT_EQ(std::vector<uint8_t>(picture.rgba.begin(), picture.rgba.begin() + 20),
              std::vector<uint8_t>(original.end() - 20, original.end()));
    FlipRows(picture.rgba.data(), 5, 4);
    EXPECT_EQ(picture.rgba, original);
}

}  // namespace
}  // namespace lp::render

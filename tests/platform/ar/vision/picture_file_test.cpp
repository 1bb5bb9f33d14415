/*
 * Encodes a small generated page in memory, cuts bytes off its end or appends some, and reads the
 * result back through ReadPictureFile from a file in the temp folder. Each case expects either the
 * whole picture at its full size, or an empty one with a problem text that contains the given
 * words.
 */
#include "platform/ar/vision/picture_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "vision_pictures.h"

namespace lp::vision {
namespace {

struct FileCase {
    const char* what;
    const char* extension;
    int keep;               // bytes kept from the end: negative cuts that many off
    std::string trailer;    // appended after the picture
    std::string problem;    // empty: read
};

class PictureFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(PictureFile, ReadsWholePicturesAndRefusesCutOnes) {
    const FileCase& c = GetParam();
    std::vector<uchar> bytes;
    cv::imencode(c.extension, test::MakePage({.seed = 3, .size = {120, 160}}), bytes);
    // The cut comes before the trailer goes on, so it shortens the picture itself: -2 takes off a
    // JPEG's two-byte end marker. The encoding must be longer than the cut, or the unsigned size
    // wraps.
    if (c.keep < 0) bytes.resize(bytes.size() - size_t(-c.keep));
    bytes.insert(bytes.end(), c.trailer.begin(), c.trailer.end());
    const auto file = std::filesystem::temp_directory_path() / (std::string("lumipage-picture-") + c.what + c.extension);
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // read.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string problem;
    const cv::Mat picture = ReadPictureFile(file, &problem);
    std::filesystem::remove(file);
    if (c.problem.empty()) {
        EXPECT_EQ(picture.size(), cv::Size(120, 160)) << problem;
    } else {
        EXPECT_TRUE(picture.empty());
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PictureFile, ::testing::Values(
    FileCase{"jpeg", ".jpg", 0, "", ""},
    // A phone's trailer, or a motion photo's video, after the end-of-image marker.
    FileCase{"jpeg_with_trailer", ".jpg", 0, std::string("\0\0ftypmp42 video\xFF\xD8 more", 22), ""},
    FileCase{"jpeg_cut_short", ".jpg", -400, "", "cut short"},
    FileCase{"jpeg_without_its_end_marker", ".jpg", -2, "", "cut short"},
    FileCase{"png", ".png", 0, "", ""},
    FileCase{"png_cut_short", ".png", -30, "", "cut short"}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace lp::vision

/*
 * Writes a book page to a PNG, reads it back and expects the pixels GenerateBookPages draws in
 * memory.
 */
#include "platform/ar/vision/target_tools.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "platform/ar/vision/book_pages.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

TEST(TargetTools, AWrittenBookPageIsThatPageOfTheMadeUpBook) {
    test::TempContent folder;
    const std::filesystem::path file = folder.root() / "page3.png";
    ASSERT_TRUE(WriteBookPage(file, 7, 240, 339, 2));
    const cv::Mat written = cv::imread(file.string(), cv::IMREAD_COLOR);
    const cv::Mat drawn = GenerateBookPages(1, 7, 240, 339, 2)[0];
    // An unreadable file gives an empty picture and stops here, before cv::norm, which needs equal
    // sizes.
    ASSERT_EQ(written.size(), drawn.size());
    EXPECT_EQ(cv::norm(written, drawn, cv::NORM_INF), 0);
}

}  // namespace
}  // namespace lp::vision

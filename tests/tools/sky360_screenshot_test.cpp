// The demo's 360-degree scene through the real player, headless: a second and a half in, the
// screen has faded in and the night-sky clip plays around the camera on the inside of its sphere,
// with the gaze reticle in the middle and the yellow back button below it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "support/media_files.h"
#include "support/temp_content.h"
#include "tools/run_command.h"

namespace lp::tools {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb PixelAt(const cv::Mat& bgr, int x, int y) {
    const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
    return {p[2], p[1], p[0]};
}

TEST(Sky360Screenshot, TheClipPlaysAroundTheViewerWithTheBackButtonBelowTheReticle) {
    test::UseDummyAudioUnlessSet();
    test::TempContent folder;
    RunOptions options;
    options.content = std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "content/demo";
    options.scene = "Sky360";
    options.headless = true;
    options.size = "320x180";
    options.frames = 46;
    options.every = 45;
    options.out = folder.root() / "run";
    std::ostringstream out, err;
    ASSERT_EQ(RunPlayer(options, out, err), 0) << err.str();

    const cv::Mat picture = cv::imread((options.out / "frame_00045.png").string(), cv::IMREAD_COLOR);
    ASSERT_EQ(picture.cols, 320);
    ASSERT_EQ(picture.rows, 180);
    const Rgb sky = PixelAt(picture, 160, 20);  // above the horizon ahead
    EXPECT_GT(sky.b, 70);
    EXPECT_GT(sky.b, sky.r + 30);
    const Rgb ground = PixelAt(picture, 300, 170);  // the hills, down to the right
    EXPECT_LT(std::abs(ground.r - ground.b), 20);
    EXPECT_LT(ground.r, 90);
    const Rgb reticle = PixelAt(picture, 160, 90);
    EXPECT_GT(reticle.r + reticle.g + reticle.b, 600);
    const Rgb button = PixelAt(picture, 160, 158);
    EXPECT_GT(button.r, 220);
    EXPECT_GT(button.g, 170);
    EXPECT_LT(button.b, 90);

    std::ostringstream report;
    report << std::ifstream(options.out / "report.json").rdbuf();
    EXPECT_EQ(nlohmann::json::parse(report.str())["lastScene"], "Sky360");
}

}  // namespace
}  // namespace lp::tools

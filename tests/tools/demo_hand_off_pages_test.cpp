// The demo book's colouring and Moon pages, played headless through the real tracker by the
// virtual camera: the card that comes out of a coloured print wears its colours; the Moon
// page's rocket takes the child into the Moon scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/render/png.h"
#include "support/media_files.h"
#include "support/temp_content.h"
#include "tools/run_command.h"

namespace lp::tools {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kDemo = std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "content/demo";

class DemoHandOffPagesTest : public ::testing::Test {
protected:
    DemoHandOffPagesTest() { test::UseDummyAudioUnlessSet(); }

    int Play(const std::string& cameraFile, double seconds) {
        RunOptions options;
        options.content = kDemo;
        options.scene = "AR";
        options.headless = true;
        options.size = "640x360";
        options.camera = "virtual:" + (kDemo / "camera" / cameraFile).string();
        options.seconds = seconds;
        options.every = 30;
        options.out = folder.root() / "run";
        return RunPlayer(options, out, err);
    }
    render::Image FrameAt(int frame) const {
        render::Image image;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", frame);
        std::string problem;
        EXPECT_TRUE(render::ReadImage(folder.root() / "run" / name, image, &problem)) << problem;
        return image;
    }
    // Pixels of the flames' orange (not the page frame's darker orange) within x0..x1, y0..y1 (from the top left).
    static int OrangeIn(const render::Image& image, int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1 && y < image.height; ++y)
            for (int x = x0; x < x1 && x < image.width; ++x) {
                const uint8_t* p = &image.rgba[static_cast<size_t>(y * image.width + x) * 4];
                if (p[0] > 225 && p[1] > 60 && p[1] < 200 && p[2] < 70) ++count;
            }
        return count;
    }

    test::TempContent folder;
    std::ostringstream out, err;
};

TEST_F(DemoHandOffPagesTest, TheCardFromAColouredPrintWearsItsColours) {
    ASSERT_EQ(Play("colouring.json", 7.5), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("ColourPage/Box"));
    // Beside the page, where the card stands once chosen: the desk before, the flames after.
    EXPECT_EQ(OrangeIn(FrameAt(90), 372, 135, 448, 225), 0) << "before the click";
    EXPECT_GT(OrangeIn(FrameAt(210), 372, 135, 448, 225), 40) << "the card wears the print's orange flames";
}

TEST_F(DemoHandOffPagesTest, TheMoonPagesRocketTakesTheChildToTheMoon) {
    ASSERT_EQ(Play("moon_trip.json", 11), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("MoonTripPage/Rocket"));
    EXPECT_THAT(out.str(), HasSubstr("last scene \"Moon\""));
}

}  // namespace
}  // namespace lp::tools

/*
 * Checks how camera devices are listed and how a feed delivers their pictures, using virtual
 * devices so that no real camera is needed. A test adds a device by name to the current runtime's
 * list, opens a feed on that name, starts it and calls Update to bring a picture into the feed's
 * texture. The size, turn and mirroring the feed reports are then used to undo what the device
 * did, and a red block shows whether the result is upright. A runtime has to exist before the
 * device list is asked for.
 */
#include "platform/ar/camera/device_cameras.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/ar/camera/live_camera_feed.h"
#include "platform/engine/render/texture.h"
#include "platform/engine/runtime.h"
#include "support/case_name.h"
#include "support/temp_content.h"

namespace lp::ar {
namespace {

// A feed's texture as a viewer shows it: rows from the top, flipped back when the feed says it is
// mirrored, then turned clockwise by its rotation angle (what the photo booth does).
cv::Mat AsShown(const LiveCameraFeed& feed) {
    // Texture row 0 is the bottom one, so in a picture 120 high it goes to row 119. OpenCV keeps
    // its channels as blue, green, red, hence the swapped order.
    const Texture& texture = *feed.texture();
    cv::Mat picture(texture.height(), texture.width(), CV_8UC3);
    for (int row = 0; row < texture.height(); ++row)
        for (int x = 0; x < texture.width(); ++x) {
            const Color32 c = texture.pixels()[static_cast<size_t>(row) * texture.width() + x];
            picture.at<cv::Vec3b>(texture.height() - 1 - row, x) = {c.b, c.g, c.r};
        }
    // The flip must come before the turn: with a quarter turn, the other order gives a different
    // picture. Code 0 swaps top and bottom.
    if (feed.videoVerticallyMirrored()) cv::flip(picture, picture, 0);
    // One quarter turn per 90 degrees: 270 runs for 0, 90 and 180, which is three.
    for (int turned = 0; turned < feed.videoRotationAngle(); turned += 90)
        cv::rotate(picture, picture, cv::ROTATE_90_CLOCKWISE);
    return picture;
}

// Channels are blue, green, red. The margins leave room for small changes of colour from scaling.
bool IsRed(const cv::Vec3b& c) { return c[2] > 200 && c[1] < 60 && c[0] < 60; }

class DeviceCamerasTest : public ::testing::Test {
protected:
    // Declared before cameras, because members are initialised in this order and Get() answers
    // with the list of the runtime that exists by then.
    Runtime runtime;
    DeviceCameras& cameras = DeviceCameras::Get();
};

TEST_F(DeviceCamerasTest, ListsVirtualDevicesAfterTheWebcamsInTheOrderAdded) {
    cameras.AddVirtualDevice({.name = "back", .isFrontFacing = false});
    cameras.AddVirtualDevice({.name = "front", .isFrontFacing = true});
    cameras.AddVirtualDevice({.name = "back", .isFrontFacing = false, .width = 320});  // replaces
    const std::vector<CameraDevice> devices = cameras.devices();
    // Counted rather than taken as zero, so the test also holds on a machine with webcams.
    const size_t webcams = cameras.webcams().size();
    ASSERT_EQ(devices.size(), webcams + 2);
    // The replacement keeps the place of the device it replaced: "back" is still first, now 320
    // wide.
    EXPECT_EQ(devices[webcams].name, "back");
    EXPECT_FALSE(devices[webcams].isFrontFacing);
    EXPECT_EQ(devices[webcams + 1].name, "front");
    EXPECT_TRUE(devices[webcams + 1].isFrontFacing);
    EXPECT_EQ(cameras.FindVirtualDevice("back")->width, 320);
    {
        // While this second runtime lives, Get() gives its own list, in which the two virtual
        // devices do not appear.
        Runtime another;
        EXPECT_EQ(DeviceCameras::Get().devices().size(), webcams) << "one list per runtime";
    }
    cameras.ClearVirtualDevices();
    EXPECT_EQ(cameras.devices().size(), webcams);
}

// A requested size of 0 by 0 leaves the choice to the device, whose own size is then the one
// delivered.
struct FeedCase {
    std::string what;
    VirtualDeviceSettings device;
    int requestedWidth = 0, requestedHeight = 0;
    int width, height;  // the delivered size
    bool fromPicture = false;
};
// GoogleTest finds this by its name and uses it to print the parameter.
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.what; }

class DeviceCameraFeedTest : public ::testing::TestWithParam<FeedCase> {
protected:
    Runtime runtime;
    test::TempContent folder;
};

// Whatever the device's turn and mirroring, the feed reports them so that a viewer undoing them
// shows the picture upright: the red block back in the top-left corner.
TEST_P(DeviceCameraFeedTest, ReportsSizeTurnAndMirroringThatShowThePictureUpright) {
    // A copy, because the picture's path is known only once this test's folder exists.
    FeedCase c = GetParam();
    if (c.fromPicture) {
        // Upright 4:3, red top-left block on blue.
        cv::Mat picture(300, 400, CV_8UC3, cv::Scalar(255, 0, 0));
        // The block covers a fifth of each side, 80 of 400 by 60 of 300, so a sample a twentieth
        // in from the corner falls well inside it, at (20, 15), and the samples near the other
        // corners fall well outside.
        picture(cv::Rect(0, 0, 80, 60)).setTo(cv::Scalar(0, 0, 255));
        c.device.picture = folder.root() / "picture.png";
        ASSERT_TRUE(cv::imwrite(c.device.picture.string(), picture));
    }
    DeviceCameras::Get().AddVirtualDevice(c.device);
    LiveCameraFeed feed(c.device.name, c.requestedWidth, c.requestedHeight);
    EXPECT_FALSE(feed.isPlaying());
    ASSERT_TRUE(feed.Start());
    EXPECT_TRUE(feed.isPlaying());
    EXPECT_EQ(feed.width(), c.width);
    EXPECT_EQ(feed.height(), c.height);
    EXPECT_EQ(feed.videoRotationAngle(), c.device.rotationAngle);
    EXPECT_EQ(feed.videoVerticallyMirrored(), c.device.verticallyMirrored);

    // Start already settles the reported size; the texture is examined after an Update has brought
    // a picture.
    feed.Update();
    ASSERT_EQ(feed.texture()->width(), c.width);
    ASSERT_EQ(feed.texture()->height(), c.height);
    const cv::Mat shown = AsShown(feed);
    // An odd number of quarter turns swaps the sides: 90 gives 1, 180 gives 0 and 270 gives 1. A
    // 160 x 120 feed turned 90 is thus shown as 120 x 160.
    const int quarter = c.device.rotationAngle / 90 % 2;
    EXPECT_EQ(shown.cols, quarter ? c.height : c.width);
    EXPECT_TRUE(IsRed(shown.at<cv::Vec3b>(shown.rows / 20, shown.cols / 20))) << "top-left";
    // A half turn or a flip left undone would put the block in one of these corners.
    for (const cv::Point corner : {cv::Point(shown.cols * 19 / 20, shown.rows / 20), cv::Point(shown.cols / 20, shown.rows * 19 / 20),
                                   cv::Point(shown.cols * 19 / 20, shown.rows * 19 / 20)})
        EXPECT_FALSE(IsRed(shown.at<cv::Vec3b>(corner))) << corner;
}

// In the last case a 400 x 300 picture is delivered on its side as 120 x 160, and undoing the turn
// shows it as 160 x 120, its own 4:3 again. The requested size of 200 x 150 wins over the device's
// 640 x 480.
INSTANTIATE_TEST_SUITE_P(
    DeviceCameraFeeds, DeviceCameraFeedTest,
    ::testing::Values(FeedCase{"upright back camera", {.name = "back", .width = 160, .height = 120}, 0, 0, 160, 120},
                      FeedCase{"front camera turned 90 and mirrored",
                               {.name = "front", .isFrontFacing = true, .width = 160, .height = 120, .rotationAngle = 90, .verticallyMirrored = true},
                               0, 0, 160, 120},
                      FeedCase{"turned 180", {.name = "upside", .width = 160, .height = 120, .rotationAngle = 180}, 0, 0, 160, 120},
                      FeedCase{"turned 270", {.name = "side", .width = 120, .height = 160, .rotationAngle = 270}, 0, 0, 120, 160},
                      FeedCase{"a requested size", {.name = "test", .width = 640, .height = 480}, 200, 150, 200, 150},
                      FeedCase{"a picture turned 90", {.name = "pic", .width = 120, .height = 160, .rotationAngle = 90}, 0, 0, 120, 160, true}),
    test::CaseName{});

TEST_F(DeviceCamerasTest, TextureChangesWithEveryUpdateWhilePlaying) {
    cameras.AddVirtualDevice({.name = "cam", .width = 96, .height = 64});
    LiveCameraFeed feed("cam");
    // Taken before Start, so a viewer may hold the texture early and still see the later pictures
    // in it.
    const std::shared_ptr<Texture> texture = feed.texture();
    ASSERT_TRUE(feed.Start());
    EXPECT_EQ(feed.texture(), texture) << "the same texture object, resized";
    feed.Update();
    const uint64_t first = texture->revision();
    const std::vector<Color32> before = texture->pixels();
    feed.Update();
    EXPECT_GT(texture->revision(), first);
    EXPECT_NE(texture->pixels(), before) << "the marker moved";
    EXPECT_EQ(texture->pixels()[0].a, 255);

    feed.Stop();
    EXPECT_FALSE(feed.isPlaying());
    // Once stopped, Update must leave both the revision and the pixels' size as they are.
    const uint64_t stopped = texture->revision();
    feed.Update();
    EXPECT_EQ(texture->revision(), stopped);
    EXPECT_EQ(texture->width(), 96) << "keeps the last picture";
    EXPECT_TRUE(feed.Start()) << "starts again";
}

TEST_F(DeviceCamerasTest, FeedsThatCannotStartFailCleanlyWithALoggedError) {
    cameras.AddVirtualDevice({.name = "broken", .picture = "/no/such/picture.png"});
    struct Case {
        const char* device;
        const char* logged;
    };
    // One case for each way to fail: a name nobody has, a device path with nothing behind it, and
    // a device that exists but whose picture cannot be read.
    const Case cases[] = {
        {"no such camera", "no camera named \"no such camera\""},
        {"/dev/video61", "cannot start camera \"/dev/video61\": no such device"},
        {"broken", "cannot read the picture /no/such/picture.png"},
    };
    for (const Case& c : cases) {
        LiveCameraFeed feed(c.device);
        EXPECT_FALSE(feed.Start()) << c.device;
        EXPECT_FALSE(feed.isPlaying());
        EXPECT_EQ(feed.width(), 0);
        feed.Update();
        // Revision 0 shows that neither the failed Start nor the Update after it put a picture in
        // the texture.
        EXPECT_EQ(feed.texture()->revision(), 0u) << c.device;
        EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, c.logged)) << c.device;
    }
}

}  // namespace
}  // namespace lp::ar

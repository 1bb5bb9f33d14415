/*
 * Checks that pictures from image folders, video files and webcams come through one source
 * interface, and that a source which cannot be made or opened says why. The tests write their own
 * small pictures and clips into a temporary folder, each picture's colour carrying its number, so
 * the order and count of what is read can be checked from the pixels. A source is made, directly
 * or from a text, then opened, then read until Read returns false. Webcams are tried only by their
 * failures.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "platform/ar/camera/camera_source_text.h"
#include "platform/ar/camera/image_folder_source.h"
#include "platform/ar/camera/video_file_source.h"
#include "platform/ar/camera/webcam_source.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

// A plain picture whose colour says which one it is.
cv::Mat Numbered(int n, cv::Size size = {32, 24}) { return cv::Mat(size, CV_8UC3, cv::Scalar(10 * n, 200 - 10 * n, 100)); }

// Undoes the colour coding from the blue value of the middle pixel. Rounding absorbs small
// compression losses: a 2 stored as 20 and read back as 22 still gives 2.
int NumberOf(const cv::Mat& picture) { return cvRound(picture.at<cv::Vec3b>(picture.rows / 2, picture.cols / 2)[0] / 10.0); }

// Returns void because ASSERT_TRUE needs that; a failure ends this function but not the calling
// test. The writer's destructor finishes the file, so the clip can be read once this returns.
void WriteClip(const std::filesystem::path& file, int frames, cv::Size size) {
    cv::VideoWriter writer(file.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, size);
    ASSERT_TRUE(writer.isOpened());
    // The picture must have the size given to the writer, as OpenCV does not write frames of
    // another size.
    for (int i = 0; i < frames; ++i) writer.write(Numbered(i, size));
}

TEST(CameraSources, ImageFolderReadsImagesInNameOrderAndSkipsUnreadableOnes) {
    Runtime runtime;
    test::TempContent folder;
    const std::filesystem::path images = folder.root() / "frames";
    std::filesystem::create_directories(images);
    // Written out of name order, so that reading 1 before 2 shows the source's own sorting. Only
    // this one is 40 x 30, which makes the change in intrinsics visible.
    cv::imwrite((images / "b.png").string(), Numbered(2, {40, 30}));
    cv::imwrite((images / "a.JPG").string(), Numbered(1));
    cv::imwrite((images / "d.jpeg").string(), Numbered(4));
    // The name passes but the content does not decode: it counts among the files, and Read passes
    // over it with a warning.
    folder.Write("frames/c.png", "not a picture");
    folder.Write("frames/e.txt", "not an image file at all");
    std::filesystem::create_directories(images / "f.png");  // a folder, not a file

    ImageFolderSource source(images);
    std::string error;
    ASSERT_TRUE(source.Open(&error)) << error;
    EXPECT_EQ(source.files().size(), 4u) << "a, b, c and d";
    // Already known before the first Read, from a.JPG, whose upper-case extension is accepted too.
    EXPECT_EQ(source.intrinsics().width, 32) << "the first image's size, once open";
    std::vector<int> seen;
    cv::Mat picture;
    while (source.Read(picture)) {
        seen.push_back(NumberOf(picture));
        if (seen.size() == 2) {
            EXPECT_EQ(source.intrinsics().width, 40) << "follows the picture last read";
        }
    }
    // The jump from 2 to 4 is the unreadable c.png: it neither ends the reading nor gives an empty
    // picture.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "c.png"));
    EXPECT_EQ(source.description(), "images " + images.string());
}

TEST(CameraSources, VideoFileReadsEveryFrameThenStops) {
    test::TempContent folder;
    const std::filesystem::path file = folder.root() / "clip.avi";
    WriteClip(file, 12, {64, 48});
    VideoFileSource source(file, 50);
    std::string error;
    ASSERT_TRUE(source.Open(&error)) << error;
    EXPECT_EQ(source.intrinsics().width, 64);
    EXPECT_EQ(source.intrinsics().height, 48);
    // The expected focal length is worked out from the clip's size and the 50 passed to the
    // source, so a default field of view would show up here.
    EXPECT_DOUBLE_EQ(source.intrinsics().fx, CameraIntrinsics::FromFieldOfView(64, 48, 50).fx);
    EXPECT_NEAR(source.fps(), 30, 0.01);
    // Serves as the number expected next and as the count, so a frame lost, repeated or out of
    // order is caught.
    int frames = 0;
    cv::Mat frame;
    while (source.Read(frame)) EXPECT_EQ(NumberOf(frame), frames++);
    EXPECT_EQ(frames, 12);
    EXPECT_FALSE(source.Read(frame));
}

TEST(CameraSources, OpenFailuresSayWhy) {
    test::TempContent folder;
    // The file exists and has a video's extension, so opening gets past the check for a missing
    // file and fails on the content.
    folder.Write("noise.mp4", std::string(4096, '\x5a'));
    folder.Write("empty/readme.txt", "no pictures here");
    struct Case {
        const char* what;
        std::unique_ptr<FrameSource> source;
        std::string reason;
    };
    // Each reason is a part of the message, which leaves the temporary folder's path out of the
    // comparison. A bare index such as "57" stands for /dev/video57.
    Case cases[] = {
        {"missing video", std::make_unique<VideoFileSource>(folder.root() / "none.mp4"), "none.mp4: no such file"},
        {"folder as video", std::make_unique<VideoFileSource>(folder.root()), "not a file"},
        {"unreadable video", std::make_unique<VideoFileSource>(folder.root() / "noise.mp4"), "noise.mp4: not a video file"},
        {"missing folder", std::make_unique<ImageFolderSource>(folder.root() / "none"), "none: no such folder"},
        {"folder without images", std::make_unique<ImageFolderSource>(folder.root() / "empty"), "no .png, .jpg or .jpeg files"},
        // This machine has no webcam: only the failure can be tried.
        {"webcam by index", std::make_unique<WebcamSource>("57"), "cannot open webcam /dev/video57: no such device"},
        {"webcam by path", std::make_unique<WebcamSource>("/dev/video58"), "cannot open webcam /dev/video58: no such device"},
    };
    for (Case& c : cases) {
        std::string error;
        EXPECT_FALSE(c.source->Open(&error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // Reading after a failed Open must return false, not crash or wait.
        cv::Mat frame;
        EXPECT_FALSE(c.source->Read(frame)) << c.what;
    }
}

TEST(CameraSources, SourceTextsNameTheirSource) {
    test::TempContent folder;
    const std::string clip = (folder.root() / "clip.avi").string();
    // The two bare paths below need a real file and a real folder, since without a prefix the kind
    // is told from what is on disk.
    WriteClip(clip, 3, {32, 24});
    const std::string frames = (folder.root() / "frames").string();
    std::filesystem::create_directories(frames);
    struct Case {
        std::string text;
        std::string description;  // empty: the text is refused
        std::string error;
    };
    // With a prefix nothing has to exist: "video:book.mp4" is accepted because making a source
    // does not open it. A bare path to nothing is refused at once.
    const Case cases[] = {
        {"webcam:0", "webcam /dev/video0", ""},
        {"webcam:/dev/video2", "webcam /dev/video2", ""},
        {"video:book.mp4", "video book.mp4", ""},
        {"images:shots", "images shots", ""},
        {"video:" + clip, "video " + clip, ""},
        {clip, "video " + clip, ""},
        {frames, "images " + frames, ""},
        {"camera:0", "", "unknown kind \"camera\" (expected webcam, video or images)"},
        {"video:", "", "names no file"},
        {"webcam:", "", "names no device"},
        {"", "", "empty"},
        {(folder.root() / "missing.mp4").string(), "", "no such file or folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::unique_ptr<FrameSource> source = MakeCameraSource(c.text, &error);
        if (c.description.empty()) {
            EXPECT_EQ(source, nullptr) << c.text;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
            // The message quotes the text as given, so even the empty one shows up, as a pair of
            // quotes.
            EXPECT_NE(error.find("\"" + c.text + "\""), std::string::npos) << "names the text: " << error;
        } else {
            ASSERT_NE(source, nullptr) << c.text << ": " << error;
            EXPECT_EQ(source->description(), c.description);
        }
    }
}

TEST(CameraSources, OpenCameraSourceOpensOrSaysWhy) {
    test::TempContent folder;
    const std::string clip = (folder.root() / "clip.avi").string();
    WriteClip(clip, 3, {32, 24});
    std::string error;
    const std::unique_ptr<FrameSource> video = OpenCameraSource(clip, &error);
    ASSERT_NE(video, nullptr) << error;
    cv::Mat frame;
    // No call to Open is needed: the source comes back ready to read.
    EXPECT_TRUE(video->Read(frame));
    // This text is well formed and fails at the opening, while "ftp:x" fails at the parsing; the
    // caller sees null and a reason either way.
    EXPECT_EQ(OpenCameraSource("webcam:/dev/video59", &error), nullptr);
    EXPECT_NE(error.find("no such device"), std::string::npos) << error;
    EXPECT_EQ(OpenCameraSource("ftp:x", &error), nullptr);
    EXPECT_NE(error.find("unknown kind"), std::string::npos) << error;
}

}  // namespace
}  // namespace lp::vision

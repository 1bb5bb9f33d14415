/*
 * Records generated pictures with VideoWriter, then reads the file back through the probe and the
 * player's decoder to check order, size, colour and orientation. Pictures go in with the top row
 * first and come out with the bottom row first, so the helpers on either side count rows
 * differently. A second test checks that a refused Open names the problem and the file and leaves
 * nothing on disk.
 */
#include "platform/media/video_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/media/ffmpeg/video_decoder.h"
#include "platform/media/ffmpeg/video_probe.h"
#include "support/temp_content.h"

namespace lp {
namespace {

using ::testing::HasSubstr;

// Frame n of a test recording: red 20 * n (which frame it is), green in the top half only
// (which way up it is), blue 200 throughout.
std::vector<uint8_t> NumberedFrame(int width, int height, int n) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            // The red value fits in a byte up to n = 12; the ten frames used here end at 180.
            p[0] = static_cast<uint8_t>(20 * n);
            p[1] = y < height / 2 ? 255 : 0;
            p[2] = 200;
            p[3] = 255;
        }
    return rgba;
}

struct DecodedFrame {
    Color32 top, bottom;  // the middle of each half
};

// Every frame of the file, through the player's own decoder.
std::vector<DecodedFrame> DecodeAll(const std::filesystem::path& file, int& width, int& height) {
    VideoDecoderOptions options;
    options.threads = 1;
    VideoDecoder decoder(VideoSource::File("recording", file.string()), options);
    // Comes before the size is read, as width and height below are those of the opened file.
    decoder.WaitReady();
    EXPECT_FALSE(decoder.failed()) << decoder.TakeProblem();
    width = decoder.width();
    height = decoder.height();
    std::vector<DecodedFrame> frames;
    std::vector<Color32> pixels;
    VideoFrameEntry entry;
    // WaitFront shows the next entry and PopInto takes it off, so a round that didn't pop would
    // meet the same frame again. Any other kind of entry ends the loop, and the check after it
    // tells a proper end from a failure.
    while (decoder.WaitFront(entry) && entry.kind == VideoFrameEntry::Kind::Frame) {
        decoder.PopInto(pixels);
        // Decoded pictures keep the bottom row first.
        const auto at = [&](int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(width / 2)]; };
        // With 48 rows the top half is sampled at row 36 and the bottom half at row 12.
        frames.push_back({at(height * 3 / 4), at(height / 4)});
    }
    EXPECT_EQ(entry.kind, VideoFrameEntry::Kind::End);
    return frames;
}

void ExpectNear(Color32 actual, int r, int g, int b) {
    // A tolerance of 6 allows for lossy coding yet stays below half the red step of 20, so a
    // neighbouring frame can't pass for the expected one.
    EXPECT_NEAR(actual.r, r, 6);
    EXPECT_NEAR(actual.g, g, 6);
    EXPECT_NEAR(actual.b, b, 6);
}

TEST(VideoWriterTest, TenFramesReadBackInOrderTheRightWayUp) {
    struct Case {
        int width, height;
        int videoWidth, videoHeight;
    };
    // An odd side loses its last column or row: yuv420p halves both.
    for (const Case& c : {Case{64, 48, 64, 48}, Case{65, 49, 64, 48}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        test::TempContent folder;
        const auto file = folder.root() / "run.mp4";
        std::string error;
        auto writer = VideoWriter::Open(file, c.width, c.height, 30, &error);
        ASSERT_TRUE(writer) << error;
        EXPECT_FALSE(writer->encoderName().empty());
        // The picture is passed at the size given to Open, odd column and row included: 65x49 goes
        // in, and the writer itself has to bring it down to 64x48.
        for (int n = 0; n < 10; ++n) ASSERT_TRUE(writer->WriteFrame(NumberedFrame(c.width, c.height, n).data(), &error)) << error;
        // The file has to be finished before the probe and the decoder open it.
        ASSERT_TRUE(writer->Finish(&error)) << error;
        EXPECT_EQ(writer->framesWritten(), 10);

        VideoInfo info;
        ASSERT_EQ(ProbeVideo(VideoSource::File("recording", file.string()), info), "");
        EXPECT_EQ(info.codec, "h264");
        EXPECT_NEAR(info.frameRate, 30, 1e-6);

        int width = 0, height = 0;
        const std::vector<DecodedFrame> frames = DecodeAll(file, width, height);
        EXPECT_EQ(width, c.videoWidth);
        EXPECT_EQ(height, c.videoHeight);
        ASSERT_EQ(frames.size(), 10u);
        for (int n = 0; n < 10; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            ExpectNear(frames[static_cast<size_t>(n)].top, 20 * n, 255, 200);
            ExpectNear(frames[static_cast<size_t>(n)].bottom, 20 * n, 0, 200);
        }
    }
}

TEST(VideoWriterTest, ProblemsAreNamedAndNothingIsWritten) {
    test::TempContent folder;
    struct Case {
        const char* what;
        std::filesystem::path file;
        int width, height, fps;
        const char* message;
    };
    // Each case spoils one argument and keeps the others valid, so the message can be tied to that
    // argument. Width 1 falls just below the smallest size of 2.
    const Case cases[] = {
        {"a folder that does not exist", folder.root() / "missing" / "run.mp4", 64, 48, 30, "cannot open the file for writing"},
        {"a frame too small", folder.root() / "tiny.mp4", 1, 48, 30, "at least 2x2"},
        {"no frame rate", folder.root() / "still.mp4", 64, 48, 0, "frame rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(VideoWriter::Open(c.file, c.width, c.height, c.fps, &error), nullptr);
        EXPECT_THAT(error, HasSubstr(c.message));
        EXPECT_THAT(error, HasSubstr(c.file.string()));
        // Looks at the disk as well as the result, since an Open that created the file before
        // refusing would still return null.
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }
}

}  // namespace
}  // namespace lp

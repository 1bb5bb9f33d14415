/*
 * Checks what loading a video clip reports and how it fails. Real files are made with ffmpeg in a
 * temporary content folder, some are then damaged byte by byte or cut short, and each is loaded
 * through the asset database. Good files must give the right size, rate, length, sound and codec.
 * Bad ones must throw an AssetError that names the clip and the reason.
 */
#include "platform/media/video_clip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/asset_database.h"
#include "support/media_files.h"
#include "support/temp_content.h"


namespace lp {
namespace {

using Path = std::filesystem::path;


std::string ReadAll(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are written out before
// the caller loads the file.
void WriteAll(const Path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// An ffmpeg test pattern of ten 64x48 frames over one second, which the expected values below rely
// on.
const std::string kPicture = "testsrc=size=64x48:rate=10:duration=1";

class VideoClipTest : public ::testing::Test {
protected:
    // Gives the full path on disk for making a file, while Load takes the same name relative to
    // the content root, as a book would refer to it.
    Path File(const std::string& name) const { return content.root() / "clips" / name; }
    std::shared_ptr<VideoClip> Load(const std::string& name) { return db.Load<VideoClip>("clips/" + name); }

    VideoClipTest() { std::filesystem::create_directories(content.root() / "clips"); }
    test::TempContent content;
    // Declared after content because it is built from that folder's path.
    AssetDatabase db{content.root()};
};

// One ffmpeg recipe and what the loaded clip must say about it.
struct GoodClip {
    const char* name;
    std::vector<std::string> args;  // ffmpeg's, before the output
    int width, height;
    double frameRate, duration;
    bool hasAudio;
    const char* codec;
};

TEST_F(VideoClipTest, LoadingReadsWhatTheClipIs) {
    const std::vector<GoodClip> clips = {
        {"plain.mp4", {"-f", "lavfi", "-i", kPicture, "-c:v", "libx264", "-pix_fmt", "yuv420p"}, 64, 48, 10, 1.0, false, "h264"},
        {"sound.mp4",
         {"-f", "lavfi", "-i", kPicture, "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "-c:a", "aac", "-shortest"},
         64, 48, 10, 1.0, true, "h264"},
        {"vp9.webm",
         {"-f", "lavfi", "-i", "testsrc=size=80x60:rate=20:duration=0.5", "-f", "lavfi", "-i", "sine=duration=0.5", "-c:v",
          "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"},
         80, 60, 20, 0.5, true, "vp9"},
        {"mpeg4.mkv", {"-f", "lavfi", "-i", kPicture, "-c:v", "mpeg4"}, 64, 48, 10, 1.0, false, "mpeg4"},
        // Cover art in a sound file is not a video, but a clip with sound and a picture is.
    };
    for (const GoodClip& c : clips) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // ffmpeg takes its output file after the options that apply to it, so the name is added
        // last.
        args.push_back(File(c.name).string());
        test::RunFfmpeg(args);
        const auto clip = Load(c.name);
        EXPECT_EQ(clip->width, c.width);
        EXPECT_EQ(clip->height, c.height);
        EXPECT_NEAR(clip->frameRate, c.frameRate, 1e-6);
        // Containers and sound tracks round the length a little; 0.06 s allows for that and is
        // still less than one frame at 10 frames per second.
        EXPECT_NEAR(clip->duration, c.duration, 0.06);
        EXPECT_EQ(clip->hasAudio, c.hasAudio);
        EXPECT_EQ(clip->codec, c.codec);
        EXPECT_EQ(clip->file, File(c.name).string());
        EXPECT_EQ(clip->path, std::string("clips/") + c.name);
    }
}

// A way to make one bad file and a piece of the message it must lead to. A reason is matched as a
// substring, so the rest of the wording may change.
struct BadClip {
    const char* name;
    std::function<void(const Path&, const Path&)> make;  // the file, and a scratch folder
    const char* reason;
};

// Overwrites every byte after the first picture-data box header with noise.
void NoiseAfterMdat(const Path& file) {
    std::string bytes = ReadAll(file);
    const size_t mdat = bytes.find("mdat");
    ASSERT_NE(mdat, std::string::npos);
    // Starts after the four letters of the tag, so the box header stays readable and just the
    // contents are spoiled. The noise is computed from the position, so it is the same on every
    // run.
    for (size_t i = mdat + 4; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteAll(file, bytes);
}

TEST_F(VideoClipTest, ABadFileFailsToLoadWithOneErrorNamingItAndTheReason) {
    const std::vector<BadClip> cases = {
        {"missing.mp4", [](const Path&, const Path&) {}, "missing file"},
        {"empty.mp4", [](const Path& f, const Path&) { WriteAll(f, ""); }, "not a video file"},
        {"text.mp4", [](const Path& f, const Path&) { WriteAll(f, "not really a video\n"); }, "not a video file"},
        {"noise.mp4", [](const Path& f, const Path&) { test::WriteRandomBytes(f, 4000); }, "not a video file"},
        {"cut-index-first.mp4",
         [](const Path& f, const Path& scratch) {
             test::MakeClip(scratch / "whole.mp4", 1, 64, 48, 10, false);  // its index comes first
             // Cutting at 0.6 leaves the index whole but removes picture data it points to, so the
             // loader can tell that the file is truncated.
             test::WriteTruncated(scratch / "whole.mp4", f, 0.6);
         },
         "truncated"},
        {"cut-index-last.mp4",
         [](const Path& f, const Path& scratch) {
             // ffmpeg writes an MP4's index at the end by default, so cutting the file in half
             // loses it. Without an index the loader cannot tell damage from truncation, and the
             // message names both.
             test::RunFfmpeg({"-f", "lavfi", "-i", kPicture, "-c:v", "libx264", (scratch / "whole.mp4").string()});
             test::WriteTruncated(scratch / "whole.mp4", f, 0.5);
         },
         "damaged or truncated"},
        {"noise-pictures.mp4",
         [](const Path& f, const Path&) {
             // With the index first, the noise does not reach it: the file opens normally and
             // fails only when a picture has to be decoded.
             test::MakeClip(f, 1, 64, 48, 10, false);
             NoiseAfterMdat(f);
         },
         "no video frame that can be decoded"},
        {"tone.wav", [](const Path& f, const Path&) { test::MakeTone(f, 0.2, test::SoundFormat::Wav); }, "no video stream"},
        {"tone.m4a",
         [](const Path& f, const Path&) { test::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=0.2", "-c:a", "aac", f.string()}); },
         "no video stream"},
        {"unknown-codec.avi",
         [](const Path& f, const Path& scratch) {
             // An AVI whose codec tag names no codec there is a decoder for.
             test::RunFfmpeg({"-f", "lavfi", "-i", kPicture, "-c:v", "mpeg4", (scratch / "whole.avi").string()});
             std::string bytes = ReadAll(scratch / "whole.avi");
             // The new tag has the same length, so the sizes and offsets in the file stay right.
             // It does not contain the old one, so searching again from the same place moves on
             // and the loop ends.
             for (size_t at = bytes.find("FMP4"); at != std::string::npos; at = bytes.find("FMP4", at))
                 bytes.replace(at, 4, "ZZZ9");
             WriteAll(f, bytes);
         },
         "unsupported video codec unknown (tag ZZZ9)"},
    };
    for (const BadClip& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so one case's whole.mp4 cannot be mistaken for another's.
        test::TempContent scratch;
        c.make(File(c.name), scratch.root());
        try {
            Load(c.name);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const AssetError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string("\"clips/") + c.name + "\""));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.reason));
        }
    }
}

TEST_F(VideoClipTest, TooLargeAPictureIsRefusedBeforeAnythingIsAllocatedForIt) {
    // Very wide but only 16 high, about 131,000 pixels in all, so it is the width that must be
    // refused and not the total area.
    test::RunFfmpeg({"-f", "lavfi", "-i", "color=s=8200x16:d=0.1", "-frames:v", "1", "-c:v", "ffv1", File("wide.mkv").string()});
    try {
        Load("wide.mkv");
        ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("too large (8200x16"));
    }
}

}  // namespace
}  // namespace lp

/*
 * Drives RunPlayer in process with small headless runs of the demo book and judges it by its exit
 * code, its two text streams and the files it leaves. Bad options must end in exit code 2 with a
 * single line on the error stream and nothing on the other. A good recording is made twice and
 * compared, so that playback is held to be repeatable. Tests go through the fixture's Headless for
 * their options and Run for the call, except where they need options without headless.
 */
#include "tools/run_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp::tools {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kDemo = std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "content/demo";

// Takes an environment variable away for one test and puts it back afterwards.
class WithoutVariable {
public:
    explicit WithoutVariable(const char* name) : name_(name) {
        // The value is copied before unsetenv, since the pointer from getenv need not stay valid
        // once the environment changes.
        if (const char* value = std::getenv(name)) saved_ = value;
        unsetenv(name);
    }
    ~WithoutVariable() {
        // A variable that was not set at the start stays unset; one that was set but empty is put
        // back as empty, which is why saved_ is an optional and not a plain string.
        if (saved_) setenv(name_, saved_->c_str(), 1);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> saved_;
};

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts newline characters, so a message without a final newline counts as 0 lines and fails the
// checks for exactly 1.
long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class RunCommandTest : public ::testing::Test {
protected:
    RunCommandTest() { test::UseDummyAudioUnlessSet(); }

    // A valid starting point with one end set, the frame count; a test changes just the option it
    // is about.
    RunOptions Headless(int frames) const {
        RunOptions options;
        options.content = kDemo;
        options.headless = true;
        options.size = "160x120";
        options.frames = frames;
        return options;
    }
    int Run(const RunOptions& options) {
        // Both streams are emptied first, so after several runs in one test the text is that of
        // the latest run alone.
        out.str("");
        err.str("");
        return RunPlayer(options, out, err);
    }

    test::TempContent folder;
    std::ostringstream out, err;
};

TEST(ParseSizeTest, ReadsWidthByHeightWithinLimits) {
    // The limits are inclusive on both sides: 16 and 16384 pass, 15 and 16385 do not. The whole
    // text has to match, so a leading space, a capital X or a third number is refused.
    const struct {
        const char* text;
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        {"1280x720", std::pair{1280, 720}}, {"16x16384", std::pair{16, 16384}}, {"641x481", std::pair{641, 481}},
        {"1280", std::nullopt},             {"1280x", std::nullopt},            {"x720", std::nullopt},
        {"15x720", std::nullopt},           {"1280x16385", std::nullopt},       {"-1280x720", std::nullopt},
        {"1280X720", std::nullopt},         {"12.5x720", std::nullopt},         {"1280x720x3", std::nullopt},
        {" 1280x720", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Size> parsed = ParseSize(c.text);
        // Comparing has_value first covers the refused sizes too; c.size is then known to hold a
        // value wherever parsed does.
        ASSERT_EQ(parsed.has_value(), c.size.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(std::pair(parsed->width, parsed->height), *c.size) << c.text;
        }
    }
}

TEST_F(RunCommandTest, BadInputIsOneLineAndExitTwoBeforeAnythingOpens) {
    folder.Write("notjson.json", "{ not json");
    folder.Write("empty/readme.txt", "no scenes here");
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing and get the temporary
        // folder as an argument.
        void (*change)(RunOptions&, const test::TempContent&);
        const char* message;
    } cases[] = {
        {"a size that is no size", [](RunOptions& o, const test::TempContent&) { o.size = "big"; }, "--size \"big\""},
        {"a size too small", [](RunOptions& o, const test::TempContent&) { o.size = "8x8"; }, "WIDTHxHEIGHT"},
        {"no content folder", [](RunOptions& o, const test::TempContent& f) { o.content = f.root() / "missing"; }, "no content folder"},
        {"a content folder without scenes", [](RunOptions& o, const test::TempContent& f) { o.content = f.root() / "empty"; }, "has no scenes"},
        {"a scene the book does not have", [](RunOptions& o, const test::TempContent&) { o.scene = "Cellar"; }, "it has AR, Book, Cave, Earth, Lab, Login, Menu, Moon, PhotoBooth, Sky360, Splash"},
        {"a book.json naming a scene the book does not have", [](RunOptions& o, const test::TempContent& f) {
             // This scene and book.json stay in the shared folder for the later cases, which are
             // not affected because their content is still the demo book.
             f.Scene("Only", "{ \"name\": \"Only\", \"objects\": [] }");
             f.Write("book.json", "{ \"firstScene\": \"Cellar\" }");
             o.content = f.root();
         }, "book.json: firstScene \"Cellar\" is not one of the book's scenes"},
        {"an unknown camera", [](RunOptions& o, const test::TempContent&) { o.camera = "phone:1"; }, "unknown camera"},
        {"a video that is not there", [](RunOptions& o, const test::TempContent& f) { o.camera = "video:" + (f.root() / "none.mp4").string(); }, "none.mp4"},
        {"a folder of images that is not there", [](RunOptions& o, const test::TempContent& f) { o.camera = "images:" + (f.root() / "none").string(); }, "none"},
        {"a virtual camera file that is not there", [](RunOptions& o, const test::TempContent&) { o.camera = "virtual:/no/such.json"; }, "cannot open the file"},
        {"a virtual camera file that is no JSON", [](RunOptions& o, const test::TempContent& f) { o.camera = "virtual:" + (f.root() / "notjson.json").string(); }, "not valid JSON"},
        {"a booth camera that is no camera", [](RunOptions& o, const test::TempContent&) { o.deviceCamera = "phone"; }, "--device-camera \"phone\""},
        {"a booth camera's picture that is not there", [](RunOptions& o, const test::TempContent&) { o.deviceCamera = "virtual:/no/such.png"; }, "no picture at /no/such.png"},
        {"headless without an end", [](RunOptions& o, const test::TempContent&) { o.frames.reset(); }, "--frames N or --seconds S"},
        {"both ends", [](RunOptions& o, const test::TempContent&) { o.seconds = 1; }, "not both"},
        {"recording a window", [](RunOptions& o, const test::TempContent& f) { o.headless = false; o.out = f.root() / "out"; }, "--headless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh options for each case, so one case's change cannot leak into the next. The 3
        // frames matter to two cases: "headless without an end" removes them, and "both ends" adds
        // seconds beside them.
        RunOptions options = Headless(3);
        c.change(options, folder);
        EXPECT_EQ(Run(options), 2);
        EXPECT_THAT(err.str(), HasSubstr(c.message));
        EXPECT_EQ(Lines(err.str()), 1) << err.str();
        EXPECT_EQ(out.str(), "");
    }
    // The last case asked for this folder, so its absence shows that the refusal came before any
    // output was created.
    EXPECT_FALSE(std::filesystem::exists(folder.root() / "out"));
}

TEST_F(RunCommandTest, WithNoDisplayTheWindowAsksForHeadless) {
    // All three are restored when the test ends, even if an expectation fails, because the
    // destructors do it.
    WithoutVariable display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    RunOptions options;
    options.content = kDemo;
    options.frames = 1;
    EXPECT_EQ(Run(options), 2);
    EXPECT_THAT(err.str(), HasSubstr("--headless"));
    EXPECT_EQ(Lines(err.str()), 1) << err.str();
}

TEST_F(RunCommandTest, AHeadlessRecordingRepeatsExactly) {
    // Every 4th of 10 frames as a PNG, the whole run as video; twice, into two folders.
    std::string reports[2], lastFrames[2];
    for (int run = 0; run < 2; ++run) {
        RunOptions options = Headless(10);
        options.scene = "AR";
        options.camera = "virtual";
        options.every = 4;
        options.out = folder.root() / ("run" + std::to_string(run));
        // Stops here on failure, since the steps below read files that a failed run may not have
        // left.
        ASSERT_EQ(Run(options), 0) << err.str();
        EXPECT_THAT(out.str(), HasSubstr("played 10 frames"));
        for (const char* name : {"frame_00000.png", "frame_00004.png", "frame_00008.png", "run.mp4"})
            EXPECT_TRUE(std::filesystem::is_regular_file(options.out / name)) << name;
        EXPECT_FALSE(std::filesystem::exists(options.out / "frame_00001.png"));
        const auto report = nlohmann::json::parse(ReadAll(options.out / "report.json"));
        EXPECT_EQ(report["frames"], 10);
        // With every = 4, frames 0 to 9 give pictures at 0, 4 and 8, so 3; the video still takes
        // all 10.
        EXPECT_EQ(report["pngs"], 3);
        EXPECT_EQ(report["video"]["frames"], 10);
        EXPECT_EQ(report["size"], nlohmann::json::array({160, 120}));
        EXPECT_EQ(report["firstScene"], "AR");
        lastFrames[run] = ReadAll(options.out / "frame_00008.png");
        // Only these three fields are compared between the runs; the rest of the report may
        // differ.
        reports[run] = report["lastScene"].dump() + report["drawCalls"].dump() + report["triangles"].dump();
    }
    // Compares the PNG files byte for byte, so a change in a single pixel of frame 8 fails the
    // test.
    EXPECT_EQ(lastFrames[0], lastFrames[1]);
    EXPECT_EQ(reports[0], reports[1]);
}

}  // namespace
}  // namespace lp::tools

/*
 * Takes generated pictures through the whole life of a target database: BuildTargets writes it,
 * InspectTargets lists it, DetectTargets looks for its pages in pictures, and RateTargets judges
 * pages without needing a database. Results are read from the text streams and exit codes, where 0
 * is success and 2 is a refusal. Each test gets its own temporary folder, filled by SetUp before
 * the test body runs. A refused build must leave no tracker folder, while rating and detecting
 * carry on past a bad picture and still return 2.
 */
#include "tools/targets_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "platform/ar/vision/book_pages.h"
#include "support/case_name.h"
#include "support/temp_content.h"

namespace lp::tools {
namespace {

// Two made-up pages, a blank page and a file that is no picture, in a folder of their own.
class TargetsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<cv::Mat> pages = vision::GenerateBookPages(2, 7, 480, 679);
        for (int i = 0; i < 2; ++i) cv::imwrite(Path("page" + std::to_string(i + 1) + ".png"), pages[size_t(i)]);
        // cv::Mat takes rows before columns, so 679, 480 is a picture 480 wide and 679 high, the
        // same size as the pages. One flat grey leaves no features to find.
        cv::imwrite(Path("blank.png"), cv::Mat(679, 480, CV_8UC3, cv::Scalar(240, 240, 240)));
        cv::imwrite(Path("tiny.png"), cv::Mat(16, 16, CV_8UC3, cv::Scalar(20, 200, 90)));
        folder_.Write("broken.png", "not a picture");
    }
    std::string Path(const std::string& name) const { return (folder_.root() / name).string(); }
    // Takes bare file names and resolves them in the test's folder. Messages pile up in out_ and
    // err_ from one build to the next unless a test clears them.
    int Build(std::vector<std::string> pages, std::string name = "Book") {
        BuildTargetsOptions options;
        for (const auto& page : pages) options.pages.push_back(Path(page));
        options.name = std::move(name);
        // Not created here, so a test can take its absence as proof that the build wrote nothing.
        options.outDir = folder_.root() / "tracker";
        return BuildTargets(options, out_, err_);
    }

    test::TempContent folder_;
    std::ostringstream out_, err_;
};

TEST_F(TargetsCommand, BuildsADatabaseThatInspectAndDetectRead) {
    ASSERT_EQ(Build({"page1.png", "page2.png"}), 0) << err_.str();
    // Made on several cores, the pages are still listed in the order given.
    EXPECT_LT(out_.str().find("page1"), out_.str().find("page2")) << out_.str();
    const std::string xml = Path("tracker/Book.xml");
    std::ostringstream listing;
    EXPECT_EQ(InspectTargets(xml, listing, err_), 0);
    EXPECT_NE(listing.str().find("database \"Book\": 2 targets"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("page2"), std::string::npos);

    std::ostringstream found;
    // With true each picture gives one line of JSON, in the order asked; with false, as in later
    // tests, the lines are plain text.
    ASSERT_EQ(DetectTargets(xml, {Path("page2.png"), Path("blank.png")}, true, found, err_), 0) << err_.str();
    std::istringstream lines(found.str());
    std::string line;
    std::getline(lines, line);
    const auto first = nlohmann::json::parse(line);
    EXPECT_EQ(first["target"], "page2");
    ASSERT_EQ(first["corners"].size(), 4u);
    // The picture is the page itself at full size, so its corners should land on the picture's
    // own: 480 across and 679 down, within 3 pixels.
    EXPECT_NEAR(first["corners"][2][0].get<double>(), 480, 3);  // bottom-right
    EXPECT_NEAR(first["corners"][2][1].get<double>(), 679, 3);
    // Checked on the raw line because nlohmann::json sorts its members by key, so the parsed value
    // no longer shows the order written.
    EXPECT_EQ(line.find("{\"image\":"), 0u) << "members in the documented order";
    std::getline(lines, line);
    // A picture with no page in it still gets its line, with a null target, so lines and pictures
    // stay matched.
    EXPECT_TRUE(nlohmann::json::parse(line)["target"].is_null());
}

struct BadBuild {
    std::vector<std::string> pages;
    std::string name;
    std::string message;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// beside the one from TargetsCommand.
class TargetsBadBuild : public TargetsCommand, public ::testing::WithParamInterface<BadBuild> {};

TEST_P(TargetsBadBuild, NamesTheFileAndWritesNothing) {
    EXPECT_EQ(Build(GetParam().pages, GetParam().name), 2);
    EXPECT_NE(err_.str().find(GetParam().message), std::string::npos) << err_.str();
    // In most of the cases page1 is a good page, so this also shows that one bad input holds back
    // the good ones.
    EXPECT_FALSE(std::filesystem::exists(folder_.root() / "tracker"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, TargetsBadBuild, ::testing::Values(
    BadBuild{{"page1.png", "broken.png"}, "Book", "broken.png: cannot read the image"},
    BadBuild{{"page1.png", "blank.png"}, "Book", "blank.png: too few features"},
    BadBuild{{"tiny.png", "page1.png"}, "Book", "tiny.png: cannot read the image: too small (16x16 px"},
    BadBuild{{"page1.png", "page1.png"}, "Book", "two pages are named \"page1\""},
    BadBuild{{"page1.png"}, "../Book", "--name must be a plain name"}));

TEST_F(TargetsCommand, ACorruptDatabaseIsReportedByName) {
    ASSERT_EQ(Build({"page1.png"}), 0);
    // Overwrites the data file of a database just built, leaving its XML intact, so the fault can
    // only come from the .dat.
    folder_.Write("tracker/Book.dat", "LPTRKDAT but not really");
    std::ostringstream found;
    EXPECT_EQ(DetectTargets(Path("tracker/Book.xml"), {Path("page1.png")}, false, found, err_), 2);
    EXPECT_NE(err_.str().find("Book.dat"), std::string::npos) << err_.str();
}

TEST_F(TargetsCommand, RatingTriesThePagesAndDrawsThemIntoAFolderOfTheirOwn) {
    std::filesystem::create_directories(folder_.root() / "copy");
    // Same name and same bytes in another folder: this sets up both the "same picture" message and
    // the clash of output names, which is settled by adding -2.
    std::filesystem::copy_file(folder_.root() / "blank.png", folder_.root() / "copy/blank.png");
    RateTargetsOptions options{{Path("page1.png"), Path("blank.png"), Path("copy/blank.png")}, folder_.root() / "rated", 210};
    // A poor score and a repeated picture are findings, not errors, so the exit code is still 0.
    EXPECT_EQ(RateTargets(options, out_, err_), 0) << err_.str();
    EXPECT_TRUE(std::filesystem::exists(folder_.root() / "rated/page1.rating.png"));
    EXPECT_TRUE(std::filesystem::exists(folder_.root() / "rated/blank.rating.png"));
    const std::string text = out_.str();
    EXPECT_NE(text.find("page1.png: "), std::string::npos) << text;
    EXPECT_NE(text.find("mm to be found from 30 cm"), std::string::npos) << text;
    EXPECT_NE(text.find("blank.png: 0.0 / 5, found in 0 of"), std::string::npos) << text;
    EXPECT_NE(text.find("low contrast"), std::string::npos) << text;
    EXPECT_NE(text.find(Path("blank.png") + " and " + Path("copy/blank.png") + " are the same picture"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(folder_.root() / "rated/blank-2.rating.png")) << "a picture each, though named alike";
    EXPECT_EQ(err_.str().find('\r'), std::string::npos) << "no progress bar off a terminal";
}

// Bad inputs beside a good page: each is one message naming the file, exit 2, and the good
// page's line is kept.
struct BadFile {
    const char* what;
    std::string file;
    std::string message;
};

class TargetsBadFile : public TargetsCommand, public ::testing::WithParamInterface<BadFile> {
protected:
    void SetUp() override {
        TargetsCommand::SetUp();
        // Replaces the 16x16 picture the base SetUp wrote, which is why the expected message says
        // 20x20.
        cv::imwrite(Path("tiny.png"), cv::Mat(20, 20, CV_8UC3, cv::Scalar(0, 0, 0)));
        std::vector<uchar> jpeg;
        cv::imencode(".jpg", cv::imread(Path("page2.png")), jpeg);
        // The first half of the bytes keeps the JPEG header, so the file is recognised as a
        // picture and fails only when its pixels are decoded.
        folder_.Write("cut.jpg", std::string(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
        std::vector<uchar> png;
        cv::imencode(".png", cv::imread(Path("page2.png")), png);
        // A PNG ends in a 12-byte IEND chunk, so dropping 20 bytes also cuts into the chunk before
        // it.
        folder_.Write("cut.png", std::string(png.begin(), png.end() - 20));
    }
    // Counting, rather than just finding, lets the tests insist that a problem is reported once.
    // The search restarts one character on, so overlapping matches count too.
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_P(TargetsBadFile, BuildRefusesItByName) {
    EXPECT_EQ(Build({"page1.png", GetParam().file}), 2);
    EXPECT_EQ(Count(err_.str(), GetParam().file + ": cannot read the image: " + GetParam().message), 1u) << err_.str();
    EXPECT_FALSE(std::filesystem::exists(folder_.root() / "tracker"));
}

TEST_P(TargetsBadFile, RateAndDetectKeepTheOtherPages) {
    // The bad file comes first, so the good page's line proves that the work went on after the
    // failure.
    RateTargetsOptions options{{Path(GetParam().file), Path("page1.png")}, folder_.root() / "rated", 210};
    EXPECT_EQ(RateTargets(options, out_, err_), 2);
    EXPECT_EQ(Count(err_.str(), GetParam().file + ": cannot read the image: " + GetParam().message), 1u) << err_.str();
    EXPECT_NE(out_.str().find("page1.png: "), std::string::npos) << out_.str();

    ASSERT_EQ(Build({"page1.png"}), 0) << err_.str();
    // New streams, because err_ already holds the same message from the rating and the count would
    // come to 2.
    std::ostringstream found, problems;
    EXPECT_EQ(DetectTargets(Path("tracker/Book.xml"), {Path(GetParam().file), Path("page1.png")}, false, found, problems), 2);
    EXPECT_EQ(Count(problems.str(), GetParam().file + ": cannot read the image: " + GetParam().message), 1u) << problems.str();
    EXPECT_NE(found.str().find("page1.png: page1 at"), std::string::npos) << found.str();
}

INSTANTIATE_TEST_SUITE_P(Files, TargetsBadFile, ::testing::Values(
    BadFile{"tiny", "tiny.png", "too small (20x20 px"},
    BadFile{"cut-jpeg", "cut.jpg", "the picture is damaged"},
    BadFile{"cut-png", "cut.png", "the picture is damaged"},
    BadFile{"not-a-picture", "broken.png", "not a PNG or JPEG picture"},
    BadFile{"missing", "missing.png", "no such file"}),
    test::CaseName());

TEST_F(TargetsCommand, BuildRefusesTheSamePictureTwiceAndWarnsOfANearCopy) {
    std::filesystem::copy_file(folder_.root() / "page1.png", folder_.root() / "again.png");
    // The copy is third, with page2 between, so comparing neighbours alone would not catch it.
    EXPECT_EQ(Build({"page1.png", "page2.png", "again.png"}), 2);
    EXPECT_NE(err_.str().find("page1.png and " + Path("again.png") + " are the same picture"), std::string::npos) << err_.str();
    EXPECT_FALSE(std::filesystem::exists(folder_.root() / "tracker"));

    cv::Mat near = cv::imread(Path("page1.png"));
    // One red pixel, in OpenCV's blue, green, red order. PNG is lossless, so the saved picture
    // differs from page1 in exactly this pixel.
    near.at<cv::Vec3b>(5, 5) = {0, 0, 255};
    cv::imwrite(Path("near.png"), near);
    // Without this the refusal from the first build would still be in err_ and be shown with any
    // failure below.
    err_.str("");
    // A near copy only earns a warning: the database is still built and the exit code is 0.
    EXPECT_EQ(Build({"page1.png", "near.png"}), 0) << err_.str();
    EXPECT_NE(err_.str().find("warning: " + Path("page1.png") + " and " + Path("near.png") + " are nearly the same picture"),
              std::string::npos) << err_.str();
}

}  // namespace
}  // namespace lp::tools

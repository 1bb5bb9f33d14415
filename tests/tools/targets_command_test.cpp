#include "tools/targets_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "platform/ar/vision/book_pages.h"
#include "support/temp_content.h"

namespace lp::tools {
namespace {

// Two made-up pages, a blank page and a file that is no picture, in a folder of their own.
class TargetsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<cv::Mat> pages = vision::GenerateBookPages(2, 7, 480, 679);
        for (int i = 0; i < 2; ++i) cv::imwrite(Path("page" + std::to_string(i + 1) + ".png"), pages[size_t(i)]);
        cv::imwrite(Path("blank.png"), cv::Mat(679, 480, CV_8UC3, cv::Scalar(240, 240, 240)));
        cv::imwrite(Path("tiny.png"), cv::Mat(16, 16, CV_8UC3, cv::Scalar(20, 200, 90)));
        folder_.Write("broken.png", "not a picture");
    }
    std::string Path(const std::string& name) const { return (folder_.root() / name).string(); }
    int Build(std::vector<std::string> pages, std::string name = "Book") {
        BuildTargetsOptions options;
        for (const auto& page : pages) options.pages.push_back(Path(page));
        options.name = std::move(name);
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
    ASSERT_EQ(DetectTargets(xml, {Path("page2.png"), Path("blank.png")}, true, found, err_), 0) << err_.str();
    std::istringstream lines(found.str());
    std::string line;
    std::getline(lines, line);
    const auto first = nlohmann::json::parse(line);
    EXPECT_EQ(first["target"], "page2");
    ASSERT_EQ(first["corners"].size(), 4u);
    EXPECT_NEAR(first["corners"][2][0].get<double>(), 480, 3);  // bottom-right
    EXPECT_NEAR(first["corners"][2][1].get<double>(), 679, 3);
    EXPECT_EQ(line.find("{\"image\":"), 0u) << "members in the documented order";
    std::getline(lines, line);
    EXPECT_TRUE(nlohmann::json::parse(line)["target"].is_null());
}

struct BadBuild {
    std::vector<std::string> pages;
    std::string name;
    std::string message;
};

class TargetsBadBuild : public TargetsCommand, public ::testing::WithParamInterface<BadBuild> {};

TEST_P(TargetsBadBuild, NamesTheFileAndWritesNothing) {
    EXPECT_EQ(Build(GetParam().pages, GetParam().name), 2);
    EXPECT_NE(err_.str().find(GetParam().message), std::string::npos) << err_.str();
    EXPECT_FALSE(std::filesystem::exists(folder_.root() / "tracker"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, TargetsBadBuild, ::testing::Values(
    BadBuild{{"page1.png", "broken.png"}, "Book", "broken.png: cannot read the image"},
    BadBuild{{"page1.png", "blank.png"}, "Book", "blank.png: too few features"},
    BadBuild{{"tiny.png", "page1.png"}, "Book", "tiny.png: page image is too small (16x16 pixels"},
    BadBuild{{"page1.png", "page1.png"}, "Book", "two pages are named \"page1\""},
    BadBuild{{"page1.png"}, "../Book", "--name must be a plain name"}));

TEST_F(TargetsCommand, ACorruptDatabaseIsReportedByName) {
    ASSERT_EQ(Build({"page1.png"}), 0);
    folder_.Write("tracker/Book.dat", "LPTRKDAT but not really");
    std::ostringstream found;
    EXPECT_EQ(DetectTargets(Path("tracker/Book.xml"), {Path("page1.png")}, false, found, err_), 2);
    EXPECT_NE(err_.str().find("Book.dat"), std::string::npos) << err_.str();
}

TEST_F(TargetsCommand, RatingDrawsTheKeypointsAndFlagsPlainPages) {
    std::ostringstream rated;
    EXPECT_EQ(RateTargets({Path("page1.png"), Path("blank.png")}, folder_.root() / "rated", rated, err_), 0);
    EXPECT_TRUE(std::filesystem::exists(folder_.root() / "rated/page1.keypoints.png"));
    EXPECT_NE(rated.str().find("blank.png: 0"), std::string::npos) << rated.str();
    EXPECT_NE(rated.str().find("too plain"), std::string::npos);
}

}  // namespace
}  // namespace lp::tools

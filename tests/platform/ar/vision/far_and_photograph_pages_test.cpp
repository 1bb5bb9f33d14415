// Pages as an author's book has them and a child holds them: an A4 page seen from across the
// desk, and pages made of photographs (grass, sky, a forest), printed and seen through a phone's
// slightly soft lens.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/page_appearance.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"
#include "support/temp_content.h"
#include "vision_pictures.h"

namespace lp::vision {
namespace {

constexpr float kA4WidthM = 0.21f;

struct Held {
    const char* what;
    double distance, tilt, heading;
};

// The page printed (ink never quite black, paper never quite white) and held still in front of
// a 640×480 camera with a 60° field of view, `distance` from its middle.
cv::Mat HeldView(const cv::Mat& page, const Held& held, std::array<cv::Point2f, 4>& corners) {
    cv::Mat printed;
    page.convertTo(printed, -1, 0.69, 60);
    PathKey key;
    key.distance = held.distance;
    key.tilt = held.tilt;
    key.heading = held.heading;
    key.roll = 8;
    key.aim = {0.52f, 0.48f};
    key.focusBlur = 1;
    key.noise = 2;
    key.gain = 0.9;
    VirtualCamera camera({{printed, kA4WidthM}}, {key}, VirtualCameraOptions{.width = 640, .height = 480, .verticalFov = 60});
    std::string error;
    EXPECT_TRUE(camera.Open(&error)) << error;
    cv::Mat bgr, gray;
    VirtualFrameTruth truth;
    camera.Render(0, bgr, truth);
    corners = truth.corners;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

// The pages' tracker data, written and read back as the app loads a book: the far features must
// survive the file.
std::unique_ptr<Detector> DetectorFor(const std::vector<cv::Mat>& pages) {
    TargetDatabase db;
    db.name = "Book";
    for (size_t i = 0; i < pages.size(); ++i) db.targets.push_back(BuildTarget(pages[i], "page" + std::to_string(i + 1), kA4WidthM));
    MarkSharedFeatures(db);
    const lp::test::TempContent folder;
    WriteDatabase(db, folder.root());
    auto detector = std::make_unique<Detector>();
    detector->Add(ReadDatabase(folder.root() / "Book.xml"));
    return detector;
}

// Each view of `pages[page]` is found as that page, its corners where the camera saw them
// (within `cornerShare` of the page's width in the frame).
void ExpectFound(Detector& detector, const std::vector<cv::Mat>& pages, int page, std::span<const Held> views,
                 double cornerShare, Looks looks = Looks::All) {
    for (const Held& held : views) {
        std::array<cv::Point2f, 4> truth;
        const cv::Mat gray = HeldView(pages[size_t(page)], held, truth);
        const auto found = detector.Detect(gray, looks);
        ASSERT_TRUE(found) << held.what;
        EXPECT_EQ(found->target, page) << held.what;
        const double width = cv::norm(truth[1] - truth[0]);
        EXPECT_LT(test::MaxCornerError(found->corners, truth), cornerShare * width) << held.what;
    }
}

// From 80 cm an A4 page is about 110 pixels wide, smaller than the page's features reach when
// they are all taken from the page as seen close up.
TEST(FarPages, AnA4PageIsFoundFromAcrossTheDesk) {
    const Held views[] = {
        {"50 cm, head-on", 0.5, 0, 0},
        {"50 cm, tilted 30 degrees", 0.5, 30, 120},
        {"80 cm, head-on", 0.8, 0, 0},
        {"80 cm, tilted 30 degrees", 0.8, 30, 250},
    };
    const auto pages = GenerateBookPages(3, 7, 600, 848);
    const auto detector = DetectorFor(pages);
    ExpectFound(*detector, pages, 1, views, 0.03);
    SCOPED_TRACE("a camera's search");
    ExpectFound(*detector, pages, 1, views, 0.03, Looks::OneSlant);
}

// A far feature describes a good part of the page, so it says nothing of what one patch of it
// shows: a page whose close features are all shared with another page (a twin with the same
// picture) has no cell of its own, however many far features it keeps.
TEST(FarPages, FarFeaturesMakeNoCellAPagesOwn) {
    const cv::Mat page = test::MakePage({.seed = 3});
    TargetRecord target = BuildTarget(page, "page", kA4WidthM);
    int far = 0;
    for (cv::KeyPoint& k : target.keypoints) {
        far += IsFar(k);
        if (!IsFar(k)) k.class_id = kSharedFeature;
    }
    ASSERT_GT(far, 100) << "the page keeps features for being seen from far off";
    const cv::Matx33d h = test::ViewHomography(page.size(), {640, 480}, test::ViewPose{.coverage = 0.8});
    cv::Mat gray;
    cv::cvtColor(test::RenderView(page, h, test::MakeClutter({640, 480}, 4)), gray, cv::COLOR_BGR2GRAY);
    FrameLevels frame;
    frame.Set(gray);
    const Agreement agreement = PageAppearance(target).Compare(frame, h);
    ASSERT_GT(agreement.agreeing, 10) << "the page is in view, as it is";
    EXPECT_EQ(agreement.distinctiveCells, 0);
}

// The demo book's pages are photographs under a title band all its pages share: a meadow under
// a sky, a forest. What tells them apart is low in contrast and fine, and printing and a soft
// lens take more of it away.
TEST(PhotographPages, PhotographPagesAreFoundInPrintedViews) {
    std::vector<cv::Mat> pages;
    for (const char* name : {"page4.jpg", "page6.jpg", "page7.jpg"}) {
        const auto file = std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "content/demo/pages" / name;
        pages.push_back(cv::imread(file.string(), cv::IMREAD_COLOR));
        ASSERT_FALSE(pages.back().empty()) << file;
    }
    const Held views[] = {
        {"35 cm, tilted 35 degrees", 0.35, 35, 200},
        {"60 cm, tilted 20 degrees", 0.6, 20, 60},
    };
    auto detector = DetectorFor(pages);
    for (int page : {0, 1}) {
        SCOPED_TRACE(page == 0 ? "meadow" : "forest");
        ExpectFound(*detector, pages, page, views, 0.03);
    }
}

}  // namespace
}  // namespace lp::vision

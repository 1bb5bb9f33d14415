#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/page_rivals.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"
#include "support/temp_content.h"

namespace lp::vision {
namespace {

constexpr int kFirst = 0, kTwin = 5;  // the twin shares page kFirst's main picture

// A book of five pages and the twin of its first: the same main picture with another number,
// instruction line and a few small words and shapes over it.
class TwinPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pages_ = GenerateBookPages(5, 11, 600, 848);
        pages_.push_back(GenerateTwins(1, 11, 600, 848)[0]);
        book_.name = "Book";
        for (size_t i = 0; i < pages_.size(); ++i) book_.targets.push_back(BuildTarget(pages_[i], "page" + std::to_string(i), 0.21f));
        MarkSharedFeatures(book_);
    }
    static void TearDownTestSuite() {
        pages_.clear();
        book_.targets.clear();
    }

    // The page seen by the virtual camera from a few places, as a phone sees it.
    static std::vector<cv::Mat> Views(int page) {
        struct Place {
            double tilt, heading, distance;
            float aimX, aimY;
        };
        const Place places[] = {{0, 0, 0.33, 0.5f, 0.5f},   {25, 40, 0.3, 0.45f, 0.6f}, {40, 200, 0.28, 0.55f, 0.45f},
                                {15, 300, 0.22, 0.4f, 0.4f}, {35, 120, 0.3, 0.5f, 0.55f}, {10, 80, 0.2, 0.6f, 0.65f}};
        std::vector<PathKey> path;
        for (const Place& p : places) {
            PathKey k;
            k.time = double(path.size());
            k.tilt = p.tilt;
            k.heading = p.heading;
            k.distance = p.distance;
            k.aim = {p.aimX, p.aimY};
            k.noise = 2;
            path.push_back(k);
        }
        VirtualCamera camera({{pages_[size_t(page)], 0.21}}, path, VirtualCameraOptions{.fps = 1});
        std::string error;
        EXPECT_TRUE(camera.Open(&error)) << error;
        std::vector<cv::Mat> views;
        cv::Mat bgr, gray;
        VirtualFrameTruth truth;
        for (int i = 0; i < int(path.size()); ++i) {
            camera.Render(i, bgr, truth);
            cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
            views.push_back(gray.clone());
        }
        return views;
    }

    static inline std::vector<cv::Mat> pages_;
    static inline TargetDatabase book_;
};

// The twins are each other's first rivals, at the same place on the page, sharing far more than
// any other two pages (which at most print some furniture more alike than the rest); what the
// twins' picture shares votes for them. Marking the book's shared features keeps the same in it.
TEST_F(TwinPagesTest, TwinsAreRivalsAndTheirSharedPictureVotesForThem) {
    const BookSharing sharing = FindSharing(book_.targets);
    int twinShared = 0, otherShared = 0;
    for (int page = 0; page < int(book_.targets.size()); ++page) {
        const std::vector<Rival>& rivals = sharing.rivals[size_t(page)];
        const std::vector<Rival>& kept = book_.targets[size_t(page)].rivals;
        ASSERT_EQ(kept.size(), rivals.size()) << "page " << page;
        for (size_t r = 0; r < rivals.size(); ++r) {
            EXPECT_EQ(kept[r].page, rivals[r].page);
            EXPECT_EQ(kept[r].shared, rivals[r].shared);
        }
        if (page != kFirst && page != kTwin) {
            for (const Rival& r : rivals) otherShared = std::max(otherShared, r.shared);
            continue;
        }
        ASSERT_FALSE(rivals.empty()) << "page " << page;
        EXPECT_EQ(rivals[0].page, page == kFirst ? kTwin : kFirst);
        const cv::Point2f middle(300, 424), mapped = Apply(rivals[0].toPage, middle);
        EXPECT_LT(cv::norm(mapped - middle), 3.0) << "the same picture at the same place, page " << page;
        twinShared = std::max(twinShared, rivals[0].shared);
    }
    EXPECT_GT(twinShared, 4 * otherShared);
    for (const int page : {kFirst, kTwin}) {
        int votes = 0, marked = 0;
        for (uint8_t f : sharing.fewShare[size_t(page)]) votes += f;
        for (const cv::KeyPoint& k : book_.targets[size_t(page)].keypoints) marked += k.class_id == kRivalFeature;
        EXPECT_GT(votes, 100) << "page " << page;
        EXPECT_EQ(marked, votes) << "page " << page;
    }
}

// Seen as a phone sees them, each twin is found as itself or not at all, never as the other:
// the book read back from its tracker data, which keeps the rivals.
TEST_F(TwinPagesTest, ATwinIsNeverReportedAsTheOther) {
    test::TempContent content;
    WriteDatabase(book_, content.root());
    TargetDatabase read = ReadDatabase(content.root() / "Book.xml");
    ASSERT_EQ(read.targets[kTwin].rivals.size(), book_.targets[kTwin].rivals.size());
    Detector detector;
    detector.Add(std::move(read));
    for (const int page : {kFirst, kTwin}) {
        const int other = page == kFirst ? kTwin : kFirst;
        int found = 0, view = 0;
        for (const cv::Mat& gray : Views(page)) {
            for (const Looks looks : {Looks::All, Looks::OneSlant}) {
                const std::optional<Detection> d = detector.Detect(gray, looks);
                EXPECT_TRUE(!d || d->target != other) << "page " << page << ", view " << view;
                found += d && d->target == page;
            }
            ++view;
        }
        EXPECT_GE(found, 10) << "page " << page << " found in " << found << " of 12 looks at it";
    }
}

// A page to skip is not reported, not even as the rival a frame shows instead of the page
// matched; and its twin, which the frame does not show, is not reported in its place.
TEST_F(TwinPagesTest, ASkippedTwinIsNeitherReportedNorTakenForTheOther) {
    Detector detector;
    detector.Add(book_);
    const int skip[] = {kTwin};
    int view = 0;
    for (const cv::Mat& gray : Views(kTwin)) {
        const std::optional<Detection> d = detector.Detect(gray, skip);
        EXPECT_FALSE(d) << "view " << view << ": page " << d->target;
        ++view;
    }
}

}  // namespace
}  // namespace lp::vision

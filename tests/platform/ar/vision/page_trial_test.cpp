/*
 * Checks page ratings against detection done separately. Each texture is tried as a book of its
 * own and is also searched for in eight rendered views, and the first test requires stars and
 * recall to put the plain textures below the detailed ones. It also ties the reported widths to
 * the farthest distance and reads the shading out of the result picture. The second test puts
 * three pages in one book, two of them nearly alike, and expects just that pair to be named.
 */
#include "platform/ar/vision/page_trial.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/target_builder.h"
#include "vision_pictures.h"

namespace lp::vision {
namespace {

// In pixels; at 0.21 m wide the page is 0.21 · 424 / 300 ≈ 0.297 m high.
constexpr int kWidth = 300, kHeight = 424;

cv::Mat Flat() { return cv::Mat(kHeight, kWidth, CV_8UC3, cv::Scalar(200, 200, 200)); }

cv::Mat Checkerboard() {
    cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    // Odd rows start 30 pixels in: y = 30 gives x = 30, 90, 150 and so on. The last row, y = 420,
    // has only 4 pixels left on the page and is clipped there.
    for (int y = 0; y < kHeight; y += 30)
        for (int x = (y / 30 % 2) * 30; x < kWidth; x += 60) cv::rectangle(page, cv::Rect(x, y, 30, 30), cv::Scalar(0, 0, 0), cv::FILLED);
    return page;
}

cv::Mat Drawing() { return test::MakePage({.seed = 5, .size = {kWidth, kHeight}}); }

cv::Mat Photograph() {
    // Needs the demo content in the source tree: imread gives an empty picture when the file can't
    // be read, and resize then throws.
    cv::Mat photo = cv::imread(LUMIPAGE_SOURCE_DIR "/content/demo/pages/page2.jpg", cv::IMREAD_COLOR), small;
    cv::resize(photo, small, {kWidth, kHeight}, 0, 0, cv::INTER_AREA);
    return small;
}

cv::Mat Washed(const cv::Mat& page) {
    cv::Mat out;
    // Squeezes 0..255 into 110..148, so the drawing keeps its shapes but loses nearly all
    // contrast.
    page.convertTo(out, -1, 0.15, 110);
    return out;
}

// Recall on views of the trial's own kind but not its views: random poses, another seed.
double RecallElsewhere(const cv::Mat& page) {
    TargetDatabase db;
    db.targets.push_back(BuildTarget(page, "page", 0.21f));
    Detector detector;
    detector.Add(db);
    // Seeded afresh on each call, so every texture meets the same eight poses and their recalls
    // can be compared.
    cv::RNG rng(99);
    std::vector<PathKey> path;
    for (int i = 0; i < 8; ++i) {
        PathKey k;
        k.time = i;
        k.distance = rng.uniform(0.25, 0.6);
        k.tilt = rng.uniform(0.0, 50.0);
        k.heading = rng.uniform(0.0, 360.0);
        k.roll = rng.uniform(-20.0, 20.0);
        k.noise = rng.uniform(0.0, 5.0);
        k.gain = rng.uniform(0.7, 1.2);
        path.push_back(k);
    }
    VirtualCameraOptions options;
    // One frame a second with keys at whole seconds puts frame i on key i, not between two poses.
    options.fps = 1;
    options.seed = 99;
    VirtualCamera camera({{page, 0.21}}, path, options);
    EXPECT_TRUE(camera.Open(nullptr));
    int found = 0;
    cv::Mat bgr, gray;
    VirtualFrameTruth truth;
    for (int i = 0; i < 8; ++i) {
        camera.Render(i, bgr, truth);
        cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
        const auto d = detector.Detect(gray);
        // A page found in the wrong place counts as a miss: both corners must lie within 10 pixels
        // of the truth.
        if (d && cv::norm(d->corners[0] - truth.corners[0]) < 10 && cv::norm(d->corners[2] - truth.corners[2]) < 10) ++found;
    }
    return found / 8.0;
}

struct Texture {
    const char* name;
    cv::Mat (*make)();
    bool repeats, lowContrast;
};

// The order matters: the stars test picks out the first four entries by index.
const Texture kTextures[] = {
    {"flat", Flat, false, true},
    {"checkerboard", Checkerboard, true, false},
    {"drawing", Drawing, false, false},
    {"photograph", Photograph, false, false},
    {"washed-out drawing", [] { return Washed(Drawing()); }, false, true},
};

// Each page tried alone, as a book of one page.
PageRating Rate(const cv::Mat& page, cv::Mat* picture = nullptr) {
    BookTrial trial = TryPages({{"page", page}}, {});
    if (picture) *picture = trial.pictures[0];
    return trial.pages[0];
}

TEST(PageTrial, StarsFollowTheRecallOfOtherViewsAcrossTextures) {
    std::vector<PageRating> ratings;
    std::vector<cv::Mat> pictures;
    std::vector<double> recall;
    for (const Texture& t : kTextures) {
        SCOPED_TRACE(t.name);
        ratings.push_back(Rate(t.make(), &pictures.emplace_back()));
        recall.push_back(RecallElsewhere(t.make()));
        EXPECT_EQ(ratings.back().repeats, t.repeats);
        EXPECT_EQ(ratings.back().lowContrast, t.lowContrast);
        EXPECT_EQ(ratings.back().views - ratings.back().found, int(ratings.back().failedViews.size()));
    }
    const PageRating &flat = ratings[0], &checkerboard = ratings[1], &drawing = ratings[2], &photograph = ratings[3];
    // A flat page is found nowhere, at no size; a checkerboard, all alike corners, no better.
    EXPECT_EQ(flat.stars, 0);
    EXPECT_EQ(flat.widthAt30cmMm, 0);
    EXPECT_LE(flat.stars, checkerboard.stars);
    EXPECT_LE(recall[0], recall[1]);
    for (size_t better : {2u, 3u}) {
        SCOPED_TRACE(kTextures[better].name);
        // At least three stars more: a checkerboard with 0 needs 3 here, one with 1 needs 4.
        EXPECT_LT(checkerboard.stars + 2, ratings[better].stars);
        EXPECT_LT(recall[1], recall[better]);
    }
    EXPECT_GE(drawing.stars, 3);
    EXPECT_GE(photograph.stars, 3);

    // Found at d when w wide, found at d·w'/w when w' wide.
    ASSERT_GT(drawing.farthestM, 0);
    // For a 210 mm page found out to 0.6 m, this gives 105 mm at 30 cm and 175 mm at 50 cm.
    EXPECT_NEAR(drawing.widthAt30cmMm, 210 * 0.3 / drawing.farthestM, 1e-6);
    EXPECT_NEAR(drawing.widthAt50cmMm, 210 * 0.5 / drawing.farthestM, 1e-6);

    // The flat page's picture: every cell shaded red for holding no feature, and a thumbnail
    // under it for each of its many misses.
    const cv::Rect page(0, 0, 480, 480 * kHeight / kWidth);
    // Channels are in BGR order, so red minus blue measures the tint; the flat page is pure grey,
    // so its difference comes from the shading alone.
    const cv::Scalar flatTint = cv::mean(pictures[0](page)), drawingTint = cv::mean(pictures[2](page));
    EXPECT_GT(flatTint[2] - flatTint[0], 50);
    EXPECT_LT(drawingTint[2] - drawingTint[0], flatTint[2] - flatTint[0] - 30);
    EXPECT_GT(pictures[0].rows, pictures[2].rows);
}

TEST(PageTrial, AlmostTheSamePageIsTakenForTheOtherAndSaysWhere) {
    const cv::Mat page = Drawing();
    // A plain cv::Mat copy shares its pixels, so without the clone the patch would be painted on
    // both pages.
    cv::Mat touched = page.clone();
    cv::rectangle(touched, cv::Rect(10, kHeight - 60, 80, 50), cv::Scalar(20, 20, 200), cv::FILLED);
    const BookTrial trial = TryPages({{"a", page}, {"b", touched}, {"other", test::MakePage({.seed = 9, .size = {kWidth, kHeight}})}}, {});
    ASSERT_EQ(trial.lookAlikes.size(), 1u);
    const LookAlikePages& pair = trial.lookAlikes[0];
    // Either page of the pair may be listed first.
    EXPECT_EQ(std::min(pair.first, pair.second), 0u);
    EXPECT_EQ(std::max(pair.first, pair.second), 1u);
    EXPECT_GT(pair.agreeingCells, 20);
    // The patch covers only x 10 to 90 near the bottom, so the agreeing area still spans nearly
    // the full width.
    EXPECT_LT(pair.inFirst.left, 0.2);
    EXPECT_GT(pair.inFirst.right, 0.8);
}

}  // namespace
}  // namespace lp::vision

// How well `targets rate` predicts recognition: pages that differ in texture (flat, a frame,
// checkerboards, the demo's photographs, made-up drawings with text, and some spoilt: blurred,
// washed out, coarse), each rated by its trial, then each looked for in views the trial never
// used — random poses, blur, noise and light, another seed. The figure is the rank correlation
// (Spearman) between the stars and that recall.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/page_trial.h"
#include "platform/ar/vision/target_builder.h"
#include "quick_flag.h"

namespace {

using lp::vision::PathKey;

constexpr int kPageWidth = 600, kPageHeight = 849;
// At 0.21 m wide, a 600 x 849 page comes out 0.297 m high, the size of an A4 sheet.
constexpr double kPageWidthM = 0.21;

struct BenchPage {
    std::string name;
    cv::Mat image;
};

cv::Mat Fit(const cv::Mat& picture) {
    cv::Mat out;
    cv::resize(picture, out, {kPageWidth, kPageHeight}, 0, 0, cv::INTER_AREA);
    return out;
}

// Starts from white and fills only the black squares. Odd rows begin one square further right,
// which makes the pattern alternate. Squares that reach past the page are clipped by the drawing
// call: with 60 px squares the last row starts at y = 840 and shows only 9 px.
cv::Mat Checkerboard(int square) {
    cv::Mat page(kPageHeight, kPageWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int y = 0; y < kPageHeight; y += square)
        for (int x = (y / square % 2) * square; x < kPageWidth; x += 2 * square)
            cv::rectangle(page, cv::Rect(x, y, square, square), cv::Scalar(0, 0, 0), cv::FILLED);
    return page;
}

// The order matters. The four made pages take indices 0 to 3, and the spoilt copies below pick
// their sources by index, so a page inserted earlier would change what they are made from.
std::vector<BenchPage> Pages(bool quick) {
    std::vector<BenchPage> pages;
    pages.push_back({"flat", cv::Mat(kPageHeight, kPageWidth, CV_8UC3, cv::Scalar(215, 215, 215))});
    // Copying a cv::Mat shares its pixels, so without the clone the frame would be drawn on the
    // flat page as well.
    cv::Mat framed = pages.back().image.clone();
    cv::rectangle(framed, cv::Rect(30, 30, kPageWidth - 60, kPageHeight - 60), cv::Scalar(60, 60, 60), 6);
    pages.push_back({"frame", framed});
    pages.push_back({"checkerboard 60 px", Checkerboard(60)});
    pages.push_back({"checkerboard 20 px", Checkerboard(20)});
    const int photos = quick ? 3 : 7;
    for (int i = 1; i <= photos; ++i) {
        const std::string file = std::string(LUMIPAGE_SOURCE_DIR) + "/content/demo/pages/page" + std::to_string(i) + ".jpg";
        const cv::Mat photo = cv::imread(file, cv::IMREAD_COLOR);
        if (photo.empty()) continue;
        pages.push_back({"photograph " + std::to_string(i), Fit(photo)});
    }
    const std::vector<cv::Mat> drawn = lp::vision::GenerateBookPages(quick ? 2 : 3, 11, kPageWidth, kPageHeight);
    for (size_t i = 0; i < drawn.size(); ++i) pages.push_back({"drawing " + std::to_string(i + 1), drawn[i]});
    // Spoilt copies: the trial should see what they lost.
    cv::Mat blurred, washed, coarse, small;
    // A kernel size of zero lets OpenCV work it out from the sigma of 5 px.
    cv::GaussianBlur(pages[4].image, blurred, {0, 0}, 5);
    pages.push_back({"photograph 1 blurred", blurred});
    // Squeezes the contrast: each value becomes 0.12 * v + 120, so black 0 turns into 120 and
    // white 255 into 151, leaving about 31 levels of 255.
    drawn[0].convertTo(washed, -1, 0.12, 120);
    pages.push_back({"drawing 1 washed out", washed});
    // Down to a tenth of the size and back up, so the page keeps the common 600 x 849 but loses
    // its fine detail.
    cv::resize(pages[5].image, small, {60, 85}, 0, 0, cv::INTER_AREA);
    cv::resize(small, coarse, {kPageWidth, kPageHeight}, 0, 0, cv::INTER_LINEAR);
    pages.push_back({"photograph 2 coarse", coarse});
    return pages;
}

double Real(std::mt19937& r, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(r); }

// A phone held over the page, as the tracker bench's views: tilt up to 60°, the page on 20-100%
// of the frame, blur, noise, light.
PathKey RandomView(std::mt19937& r, double time) {
    // Fields that a branch below leaves out keep PathKey's defaults. The views depend on the order
    // of the draws, so moving or adding one changes the views that follow for the same seed.
    PathKey k;
    k.time = time;
    k.tilt = Real(r, 0, 60);
    k.heading = Real(r, 0, 360);
    k.roll = Real(r, -30, 30);
    const double coverage = Real(r, 0.2, 1.1);
    // A page's area in the frame falls with the square of the distance, hence the root, and the
    // cosine allows for foreshortening. Tilt 0 with coverage 0.2 gives sqrt(0.035 / 0.2) = 0.42,
    // and tilt 60 with coverage 1.1 gives 0.13, both inside the clamp. The last factor then shifts
    // the result by up to 8%.
    k.distance = std::clamp(std::sqrt(0.035 * std::cos(k.tilt * CV_PI / 180) / coverage), 0.1, 0.6) * Real(r, 0.92, 1.08);
    k.aim = {static_cast<float>(Real(r, 0.35, 0.65)), static_cast<float>(Real(r, 0.35, 0.65))};
    if (Real(r, 0, 1) < 0.4) {
        k.blurLength = Real(r, 1.5, 6);
        k.blurAngle = Real(r, 0, 180);
    }
    k.noise = Real(r, 0, 6);
    k.gain = Real(r, 0.6, 1.3);
    k.offset = Real(r, -25, 25);
    if (Real(r, 0, 1) < 0.5) {
        k.gradient = Real(r, 0, 0.4);
        k.gradientAngle = Real(r, 0, 360);
    }
    return k;
}

// The share of `count` random views in which the page, alone in its book, is found right.
double Recall(const cv::Mat& page, int count, uint32_t seed) {
    // The database holds this page alone, so its target index is 0, which the loop below checks
    // for.
    lp::vision::TargetDatabase db;
    db.targets.push_back(lp::vision::BuildTarget(page, "page", static_cast<float>(kPageWidthM)));
    lp::vision::Detector detector;
    detector.Add(db);
    std::mt19937 r(seed);
    std::vector<PathKey> path;
    // Keys lie one second apart and the camera runs at 1 fps, so frame i falls on the time of key
    // i.
    for (int i = 0; i < count; ++i) path.push_back(RandomView(r, i));
    lp::vision::VirtualCameraOptions options;
    options.fps = 1;
    options.seed = seed;
    lp::vision::VirtualCamera camera({{page, kPageWidthM}}, path, options);
    if (std::string error; !camera.Open(&error)) {
        std::fprintf(stderr, "bench_rating: %s\n", error.c_str());
        std::exit(1);
    }
    int found = 0;
    cv::Mat bgr, gray;
    lp::vision::VirtualFrameTruth truth;
    for (int i = 0; i < count; ++i) {
        camera.Render(i, bgr, truth);
        cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
        const auto d = detector.Detect(gray);
        // A view with no detection stays in the divisor, so it counts as a miss.
        if (!d || d->target != 0) continue;
        double error = 0;
        // Sums a quarter of each corner's distance, which gives the mean error in pixels.
        for (size_t c = 0; c < 4; ++c) error += cv::norm(d->corners[c] - truth.corners[c]) / 4;
        // The tolerance grows with the page's size in the view: 4% of its diagonal, but at least 6
        // px. A diagonal of 500 px allows 20 px, and below 150 px the floor takes over.
        if (error <= std::max(6.0, 0.04 * cv::norm(truth.corners[0] - truth.corners[2]))) ++found;
    }
    return double(found) / count;
}

// Ranks from 1, ties sharing their mean rank.
std::vector<double> Ranks(const std::vector<double>& values) {
    // Sorts indices rather than values, so that each rank can be written back to its value's own
    // place.
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
        // Positions i to j hold equal values and share the mean of their ranks. For {3, 1, 3} the
        // sorted positions 1 and 2 tie, giving (1 + 2) / 2 + 1 = 2.5 and ranks {2.5, 1, 2.5}.
        for (size_t k = i; k <= j; ++k) ranks[order[k]] = (i + j) / 2.0 + 1;
        i = j + 1;
    }
    return ranks;
}

// Takes the ordinary correlation of the two rank lists, as the short formula from rank differences
// does not hold with ties. The lists must be equally long and in the same page order.
double Spearman(const std::vector<double>& a, const std::vector<double>& b) {
    const std::vector<double> ra = Ranks(a), rb = Ranks(b);
    const double ma = std::accumulate(ra.begin(), ra.end(), 0.0) / ra.size(), mb = std::accumulate(rb.begin(), rb.end(), 0.0) / rb.size();
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < ra.size(); ++i) {
        ab += (ra[i] - ma) * (rb[i] - mb);
        aa += (ra[i] - ma) * (ra[i] - ma);
        bb += (rb[i] - mb) * (rb[i] - mb);
    }
    // If one list is all ties its ranks do not vary and the quotient would be 0 / 0, so the result
    // is 0.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

void Usage() {
    std::printf("bench_rating [--quick]: rank correlation between `targets rate`'s stars and recall on other views\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    if (const auto code = lp::bench::ReadQuickFlag(argc, argv, "bench_rating", Usage, quick)) return *code;
    const int views = quick ? 12 : 40;
    const std::vector<BenchPage> pages = Pages(quick);
    std::vector<double> stars, recall, oldStars;
    std::printf("%-24s %7s %7s %9s\n", "page", "stars", "recall", "old stars");
    for (size_t p = 0; p < pages.size(); ++p) {
        // Each page is tried in a book of its own, to match Recall, which also looks for it alone.
        const lp::vision::BookTrial trial = lp::vision::TryPages({{pages[p].name, pages[p].image}}, {});
        stars.push_back(trial.pages[0].stars);
        // The seed depends only on the page's position, so a rerun sees the same views and each
        // page gets a different set.
        recall.push_back(Recall(pages[p].image, views, 5000 + static_cast<uint32_t>(p)));
        // The rating from the image alone serves as a baseline, correlated with the same recall at
        // the end.
        oldStars.push_back(lp::vision::RateImage(pages[p].image).stars);
        std::printf("%-24s %7.1f %6.0f%% %9.1f\n", pages[p].name.c_str(), stars.back(), 100 * recall.back(), oldStars.back());
    }
    std::printf("\n%zu pages, %d other views each: Spearman(stars, recall) = %.2f (feature-count stars: %.2f)\n", pages.size(), views,
                Spearman(stars, recall), Spearman(oldStars, recall));
    return 0;
}

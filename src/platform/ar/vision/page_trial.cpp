#include "platform/ar/vision/page_trial.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/target_builder.h"

namespace lp::vision {

namespace {

enum class Trial { Distance, Tilt, Other };

struct TrialView {
    Trial kind;
    std::string label;
    PathKey key;
};

PathKey Key(double distance, double tilt = 0, double heading = 0) {
    PathKey k;
    k.distance = distance;
    k.tilt = tilt;
    k.heading = heading;
    k.roll = 4;
    k.noise = 2;
    return k;
}

// Head-on from near to far, then tilted, blurred and badly lit: a phone over a desk. The
// distances are for a page 21 cm wide and scale with the width the trial assumes.
std::vector<TrialView> Views(double widthM) {
    const double s = widthM / 0.21;
    std::vector<TrialView> views;
    for (double d : {0.25, 0.35, 0.5, 0.7, 1.0, 1.4}) {
        char label[32];
        std::snprintf(label, sizeof label, "%.0f cm", d * s * 100);
        views.push_back({Trial::Distance, label, Key(d * s)});
    }
    for (auto [tilt, heading] : {std::pair{30.0, 0.0}, {45.0, 90.0}, {60.0, 180.0}, {70.0, 270.0}}) {
        char label[32];
        std::snprintf(label, sizeof label, "tilted %.0f deg", tilt);
        views.push_back({Trial::Tilt, label, Key(0.4 * s, tilt, heading)});
    }
    PathKey blur = Key(0.35 * s);
    blur.blurLength = 5, blur.blurAngle = 30;
    views.push_back({Trial::Other, "blurred", blur});
    PathKey shaken = Key(0.45 * s, 20, 45);
    shaken.blurLength = 9, shaken.blurAngle = 100;
    views.push_back({Trial::Other, "shaken", shaken});
    PathKey dim = Key(0.4 * s);
    dim.gain = 0.45, dim.offset = -15, dim.noise = 5;
    views.push_back({Trial::Other, "dim", dim});
    PathKey bright = Key(0.4 * s, 15, 300);
    bright.gain = 1.5, bright.offset = 30;
    views.push_back({Trial::Other, "bright", bright});
    PathKey lamp = Key(0.4 * s, 25, 200);
    lamp.gradient = 0.6, lamp.gradientAngle = 45;
    views.push_back({Trial::Other, "lamp to one side", lamp});
    PathKey grainy = Key(0.5 * s);
    grainy.noise = 10;
    views.push_back({Trial::Other, "grainy", grainy});
    return views;
}

constexpr double kFarthestTrialM = 1.4, kSteepestTrialDeg = 70;

double CornerError(const std::array<cv::Point2f, 4>& found, const std::array<cv::Point2f, 4>& truth) {
    double sum = 0;
    for (size_t i = 0; i < 4; ++i) sum += cv::norm(found[i] - truth[i]);
    return sum / 4;
}

// Right page, and corners within 4 % of the page's size in the frame (at least 6 px).
bool FoundRight(const std::optional<Detection>& found, int page, const VirtualFrameTruth& truth) {
    if (!found || found->target != page) return false;
    const double size = cv::norm(truth.corners[0] - truth.corners[2]);
    return CornerError(found->corners, truth.corners) <= std::max(6.0, 0.04 * size);
}

// Grey levels between the darkest and brightest 2 % of the page.
int Contrast(const cv::Mat& gray) {
    int histogram[256] = {};
    for (int y = 0; y < gray.rows; ++y)
        for (int x = 0; x < gray.cols; ++x) ++histogram[gray.at<uint8_t>(y, x)];
    const double cut = 0.02 * gray.total();
    int low = 0, high = 255;
    for (double seen = 0; low < 255 && (seen += histogram[low]) < cut;) ++low;
    for (double seen = 0; high > 0 && (seen += histogram[high]) < cut;) --high;
    return std::max(0, high - low);
}

// A page repeats a pattern when most of its features have a twin elsewhere on it (a picture
// drawn twice has a few); the shift between twins that comes up most is the pattern's step.
void FindRepeat(const TargetRecord& t, PageRating& rating) {
    if (t.descriptors.rows < 30) return;
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    std::vector<std::vector<cv::DMatch>> near;
    // A point's own copies (from the tilted views the data is built with) come first.
    matcher.knnMatch(t.descriptors, t.descriptors, near, 12);
    const double apart = 0.05 * std::max(t.imageWidth, t.imageHeight);
    const double stepX = 0.02 * t.imageWidth, stepY = 0.02 * t.imageHeight;
    std::map<std::pair<int, int>, int> shifts;
    int twinned = 0;
    for (const auto& list : near) {
        bool twin = false;
        for (const cv::DMatch& m : list) {
            cv::Point2f d = t.keypoints[size_t(m.trainIdx)].pt - t.keypoints[size_t(m.queryIdx)].pt;
            if (m.distance > 40 || cv::norm(d) < apart) continue;
            twin = true;
            if (d.x < 0 || (d.x == 0 && d.y < 0)) d = -d;  // a shift and its reverse are one step
            ++shifts[{int(std::lround(d.x / stepX)), int(std::lround(d.y / stepY))}];
        }
        twinned += twin;
    }
    if (twinned < 0.5 * t.descriptors.rows || shifts.empty()) return;
    const auto step = std::max_element(shifts.begin(), shifts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    rating.repeats = true;
    rating.repeatShare = double(twinned) / t.descriptors.rows;
    rating.repeatShiftX = step->first.first * 0.02;
    rating.repeatShiftY = step->first.second * 0.02;
}

// The part of page `a` that looks like page `b` where `aToB` lays it: the textured cells of a
// grid over `a` whose pixels correlate with `b`'s there; nullopt when too few do.
std::optional<LookAlikePages> AgreeingArea(const cv::Mat& a, const cv::Mat& b, const cv::Matx33d& aToB, size_t first,
                                           size_t second) {
    cv::Mat grayA, grayB, laid;
    cv::cvtColor(a, grayA, cv::COLOR_BGR2GRAY);
    cv::cvtColor(b, grayB, cv::COLOR_BGR2GRAY);
    // b drawn over a's pixels: b's point aToB · p at a's p.
    cv::warpPerspective(grayB, laid, cv::Mat(aToB), grayA.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
    constexpr int kCells = 8;
    const int rows = std::max(1, int(std::lround(kCells * double(a.rows) / a.cols)));
    LookAlikePages pair{first, second, 0, {1, 1, 0, 0}, {}};
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < kCells; ++cx) {
            const cv::Rect cell(cx * a.cols / kCells, cy * a.rows / rows, a.cols / kCells, a.rows / rows);
            cv::Scalar meanA, sdA, meanB, sdB;
            cv::meanStdDev(grayA(cell), meanA, sdA);
            cv::meanStdDev(laid(cell), meanB, sdB);
            if (sdA[0] < 8 || sdB[0] < 8) continue;
            cv::Mat ncc;
            cv::matchTemplate(laid(cell), grayA(cell), ncc, cv::TM_CCOEFF_NORMED);
            if (ncc.at<float>(0, 0) < 0.7f) continue;
            ++pair.agreeingCells;
            pair.inFirst.left = std::min(pair.inFirst.left, double(cx) / kCells);
            pair.inFirst.right = std::max(pair.inFirst.right, double(cx + 1) / kCells);
            pair.inFirst.top = std::min(pair.inFirst.top, double(cy) / rows);
            pair.inFirst.bottom = std::max(pair.inFirst.bottom, double(cy + 1) / rows);
        }
    if (pair.agreeingCells == 0) return std::nullopt;
    // The same area in b's fractions, through the homography (a's corners of it).
    std::vector<cv::Point2d> corners{{pair.inFirst.left * a.cols, pair.inFirst.top * a.rows},
                                     {pair.inFirst.right * a.cols, pair.inFirst.bottom * a.rows}}, inB;
    cv::perspectiveTransform(corners, inB, cv::Mat(aToB));
    pair.inSecond = {std::clamp(std::min(inB[0].x, inB[1].x) / b.cols, 0.0, 1.0), std::clamp(std::min(inB[0].y, inB[1].y) / b.rows, 0.0, 1.0),
                     std::clamp(std::max(inB[0].x, inB[1].x) / b.cols, 0.0, 1.0), std::clamp(std::max(inB[0].y, inB[1].y) / b.rows, 0.0, 1.0)};
    return pair;
}

cv::Matx33d PageToFrame(const cv::Mat& page, const std::array<cv::Point2f, 4>& corners) {
    const std::array<cv::Point2f, 4> from{cv::Point2f(0, 0), cv::Point2f(float(page.cols), 0), cv::Point2f(float(page.cols), float(page.rows)),
                                          cv::Point2f(0, float(page.rows))};
    return cv::Matx33d(cv::getPerspectiveTransform(from.data(), corners.data()));
}

// 3 parts recall, 1 part reach, 1 part steepness; the trial distances scale with the page's width.
float Stars(const PageRating& r, double widthM) {
    const double recall = r.views ? double(r.found) / r.views : 0;
    const double reach = r.farthestM > 0 ? std::min(1.0, r.farthestM / (kFarthestTrialM * widthM / 0.21)) : 0;
    const double steep = r.steepestDeg >= 0 ? std::min(1.0, r.steepestDeg / kSteepestTrialDeg) : 0;
    return static_cast<float>(std::round(2 * 5 * (0.6 * recall + 0.2 * reach + 0.2 * steep)) / 2);
}

// The page with its features (shared ones grey), the cells holding none shaded red, and under it
// the views that missed the page, each labelled.
cv::Mat DrawPicture(const cv::Mat& page, const TargetRecord& t, const PageRating& rating, const std::vector<cv::Mat>& misses) {
    constexpr int kWidth = 480, kThumbW = 160, kThumbH = 120, kCells = 10;
    const double scale = double(kWidth) / page.cols;
    const int height = std::max(1, int(std::lround(page.rows * scale)));
    cv::Mat drawn;
    cv::resize(page, drawn, {kWidth, height}, 0, 0, cv::INTER_AREA);
    const int rows = std::max(1, int(std::lround(kCells * double(height) / kWidth)));
    std::vector<int> held(size_t(kCells * rows), 0);
    for (const cv::KeyPoint& k : t.keypoints) {
        const int cx = std::clamp(int(k.pt.x * kCells / t.imageWidth), 0, kCells - 1);
        const int cy = std::clamp(int(k.pt.y * rows / t.imageHeight), 0, rows - 1);
        ++held[size_t(cy * kCells + cx)];
    }
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < kCells; ++cx) {
            if (held[size_t(cy * kCells + cx)]) continue;
            const cv::Rect cell(cx * kWidth / kCells, cy * height / rows, kWidth / kCells, height / rows);
            cv::Mat area = drawn(cell & cv::Rect(0, 0, kWidth, height));
            cv::addWeighted(area, 0.6, cv::Mat(area.size(), area.type(), cv::Scalar(40, 40, 230)), 0.4, 0, area);
        }
    for (const cv::KeyPoint& k : t.keypoints)
        cv::circle(drawn, k.pt * scale, 2, IsShared(k) ? cv::Scalar(150, 150, 150) : cv::Scalar(40, 200, 40), 1, cv::LINE_AA);
    const int perRow = kWidth / kThumbW;
    const int stripRows = int((misses.size() + perRow - 1) / perRow);
    cv::Mat picture(height + 28 + stripRows * (kThumbH + 4), kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    drawn.copyTo(picture(cv::Rect(0, 0, kWidth, height)));
    char caption[96];
    std::snprintf(caption, sizeof caption, "%.1f / 5: found in %d of %d views%s", rating.stars, rating.found, rating.views,
                  misses.empty() ? "" : "; missed:");
    cv::putText(picture, caption, {4, height + 20}, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(0, 0, 0), 1, cv::LINE_AA);
    for (size_t i = 0; i < misses.size(); ++i) {
        const cv::Rect at(int(i % perRow) * kThumbW, height + 28 + int(i / perRow) * (kThumbH + 4), kThumbW, kThumbH);
        cv::Mat thumb;
        cv::resize(misses[i], thumb, at.size(), 0, 0, cv::INTER_AREA);
        cv::putText(thumb, rating.failedViews[i], {4, 14}, cv::FONT_HERSHEY_SIMPLEX, 0.4, cv::Scalar(0, 0, 255), 1, cv::LINE_AA);
        thumb.copyTo(picture(at));
    }
    return picture;
}

// The head-on view from 35 cm: a page another page is found in, with this one left out, looks
// like that one to the tracker.
constexpr size_t kLookAlikeView = 1;

void LookForLookAlike(Detector& detector, const cv::Mat& frame, const VirtualFrameTruth& truth, const std::vector<TrialPage>& pages,
                      size_t p, std::vector<LookAlikePages>& found) {
    const int skip[] = {int(p)};
    const std::optional<Detection> other = detector.Detect(frame, skip);
    if (!other || other->target < 0) return;
    const size_t q = size_t(other->target);
    for (const LookAlikePages& known : found)
        if (known.first == q && known.second == p) return;
    const cv::Matx33d pToQ = other->homography.inv() * PageToFrame(pages[p].image, truth.corners);
    if (auto pair = AgreeingArea(pages[p].image, pages[q].image, pToQ, p, q)) found.push_back(*pair);
    else found.push_back({p, q, 0, {0, 0, 1, 1}, {0, 0, 1, 1}});
}

}  // namespace

BookTrial TryPages(const std::vector<TrialPage>& pages, const PageTrialOptions& options, const TrialProgress& progress) {
    TargetDatabase db;
    db.name = "rating";
    for (const TrialPage& page : pages) db.targets.push_back(BuildTarget(page.image, page.name, float(options.widthM)));
    BookTrial trial;
    MarkSharedFeatures(db);
    Detector detector;
    detector.Add(db);

    const std::vector<TrialView> views = Views(options.widthM);
    for (size_t p = 0; p < pages.size(); ++p) {
        if (progress) progress(p, pages[p].name);
        const TargetRecord& target = db.targets[p];
        PageRating rating;
        rating.name = pages[p].name;
        rating.features = target.keypoints.size();
        rating.sharedFeatures = size_t(std::count_if(target.keypoints.begin(), target.keypoints.end(), IsShared));
        cv::Mat gray;
        cv::cvtColor(pages[p].image, gray, cv::COLOR_BGR2GRAY);
        rating.contrast = Contrast(gray);
        rating.lowContrast = rating.contrast < 64;
        FindRepeat(target, rating);

        std::vector<PathKey> path;
        for (size_t v = 0; v < views.size(); ++v) {
            path.push_back(views[v].key);
            path.back().time = double(v);
        }
        VirtualCameraOptions camera;
        camera.fps = 1;
        camera.seed = options.seed;  // the same views whatever the page's place in the book
        VirtualCamera look({{pages[p].image, options.widthM}}, path, camera);
        std::string error;
        if (!look.Open(&error)) throw std::invalid_argument(error);
        std::vector<cv::Mat> misses;
        cv::Mat bgr, frame;
        VirtualFrameTruth truth;
        for (size_t v = 0; v < views.size(); ++v) {
            look.Render(int(v), bgr, truth);
            cv::cvtColor(bgr, frame, cv::COLOR_BGR2GRAY);
            ++rating.views;
            if (v == kLookAlikeView) LookForLookAlike(detector, frame, truth, pages, p, trial.lookAlikes);
            if (FoundRight(detector.Detect(frame), int(p), truth)) {
                ++rating.found;
                if (views[v].kind == Trial::Distance) rating.farthestM = std::max(rating.farthestM, views[v].key.distance);
                if (views[v].kind == Trial::Tilt) rating.steepestDeg = std::max(rating.steepestDeg, views[v].key.tilt);
            } else {
                rating.failedViews.push_back(views[v].label);
                misses.push_back(bgr.clone());
            }
        }
        if (rating.steepestDeg < 0 && rating.farthestM > 0) rating.steepestDeg = 0;  // head-on is a tilt of 0
        // Found at d when w wide, it is found at d·w'/w when w' wide.
        if (rating.farthestM > 0) {
            rating.widthAt30cmMm = 1000 * options.widthM * 0.3 / rating.farthestM;
            rating.widthAt50cmMm = 1000 * options.widthM * 0.5 / rating.farthestM;
        }
        rating.stars = Stars(rating, options.widthM);
        trial.pictures.push_back(DrawPicture(pages[p].image, target, rating, misses));
        trial.pages.push_back(std::move(rating));
    }
    return trial;
}

}  // namespace lp::vision

#include "platform/ar/vision/page_trial.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/page_likeness.h"
#include "platform/ar/vision/rating_picture.h"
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
        if ((known.first == q && known.second == p) || (known.first == p && known.second == q)) return;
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
    // Rivals share so much that the tracker tells them apart only where they differ (and reports
    // neither where the frame does not show it), so it no longer takes one for the other: they
    // are look-alikes all the same, where their map makes them agree.
    for (size_t p = 0; p < db.targets.size(); ++p)
        for (const Rival& r : db.targets[p].rivals) {
            const size_t q = size_t(r.page);
            const bool known = std::any_of(trial.lookAlikes.begin(), trial.lookAlikes.end(), [&](const LookAlikePages& l) {
                return (l.first == p && l.second == q) || (l.first == q && l.second == p);
            });
            if (known) continue;
            if (auto pair = AgreeingArea(pages[p].image, pages[q].image, r.toPage.inv(), p, q)) trial.lookAlikes.push_back(*pair);
        }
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
        trial.pictures.push_back(DrawRatingPicture(pages[p].image, target, rating, misses));
        trial.pages.push_back(std::move(rating));
    }
    return trial;
}

}  // namespace lp::vision

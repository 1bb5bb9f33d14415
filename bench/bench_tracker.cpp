// Page tracker: our detector and frame tracker against a plain OpenCV matcher (ORB, brute-force
// ratio matching against every page in turn, RANSAC homography), on views of generated book
// pages rendered by the virtual camera, on frames that show no page of the book and on twin
// pages that share their main picture, on pages made of photographs and on an A4 page held at
// 20-80 cm, and loading a book's tracker data the way the app does. Prints one table with each
// goal marked met or not. `--quick` makes a smaller run; `--kinds` runs only the rows by kind
// of page and by distance.
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/frame_tracker.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"
#include "platform/ar/vision/vision_tracker.h"
#include "quick_flag.h"

namespace {

using lp::vision::PathKey;
using Quad = std::array<cv::Point2f, 4>;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSeed = 2024;
constexpr float kPageWidthM = 0.21f;  // A4
constexpr int kPageWidth = 800, kPageHeight = 1131;
constexpr int kFrameWidth = 640, kFrameHeight = 480;
constexpr double kFov = 60;

struct Config {
    int evalPages = 50;
    int viewsPerPage = 8;
    int lookAlikes = 30, lookAlikeViews = 3;
    int otherPictures = 20, otherPictureViews = 2;  // distractor pictures lying on the desk
    int bareDesks = 20;                             // the desk alone, through the camera
    int flatPictures = 12;                          // generated desks and pictures as whole frames
    std::vector<int> sizes{1, 10, 50, 100, 1000};
    int mainSize = 50;
    // The baseline tries every page in turn (about 14 ms a page a frame), so past one page it
    // runs on an even sample: book size → views (a size not listed: all of them).
    std::map<int, int> baselineViews{{10, 100}, {50, 100}, {100, 30}, {1000, 10}};
    int baselineNegatives = 40;
    int trackPaths = 5, trackFrames = 90;
    int slides = 12, baselineSlides = 4;
    int appBookPages = 30, appLoadRuns = 3;  // a book loaded the way the app loads it
    std::vector<int> fileBooks{1, 50, 1000};      // books written to files and loaded from them
    int besidePages = 50;  // a book of look-alike pages loaded beside the largest of them
    // Twins of the first pages of the main book: the same main picture, another number,
    // instruction line and a few small words and shapes over it; viewed as the book pages are.
    int twins = 20, baselineTwinViews = 40;
    int kindViews = 40;     // per page of each kind of page
    int distanceViews = 3;  // per page at each distance and tilt
};

Config QuickConfig() {
    Config c;
    c.viewsPerPage = 2;
    c.lookAlikes = 10;
    c.lookAlikeViews = 2;
    c.otherPictures = 6;
    c.bareDesks = 6;
    c.flatPictures = 4;
    c.sizes = {1, 10, 50};
    c.baselineViews = {{10, 20}, {50, 12}};
    c.baselineNegatives = 6;
    c.trackPaths = 2;
    c.trackFrames = 60;
    c.slides = 4;
    c.baselineSlides = 2;
    c.twins = 6;
    c.baselineTwinViews = 8;
    c.kindViews = 8;
    c.distanceViews = 1;
    return c;
}

// Two cores' worth: what the run is sized for.
int Workers() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u)); }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(i, 1, v.size()) - 1];
}
double Median(const std::vector<double>& v) { return Percentile(v, 0.5); }

double CornerError(const Quad& found, const Quad& truth) {
    double sum = 0;
    for (size_t i = 0; i < 4; ++i) sum += cv::norm(found[i] - truth[i]);
    return sum / 4;
}

[[noreturn]] void Fail(const std::string& error) {
    std::fprintf(stderr, "bench_tracker: %s\n", error.c_str());
    std::exit(1);
}

class Rng {
public:
    explicit Rng(uint32_t seed) : engine_(seed) {}
    double Real(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(engine_()) / 4294967296.0); }
    bool Chance(double p) { return Real(0, 1) < p; }

private:
    std::mt19937 engine_;
};

cv::Mat Gray(const cv::Mat& bgr) {
    cv::Mat gray;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

// ---- what the camera sees ----

struct View {
    cv::Mat gray;
    int page = -1;  // the book page shown; -1: a frame of no book page
    Quad corners{};
    double tilt = 0, coverage = 0;
    bool blurred = false, hand = false;
};

// A phone held over the page: any tilt up to 60°, the page filling 20–100% of the frame, and
// the blur, noise, lighting and hands of real use.
PathKey RandomView(Rng& r, int page, double time) {
    PathKey k;
    k.time = time;
    k.page = page;
    k.tilt = r.Real(0, 60);
    k.heading = r.Real(0, 360);
    k.roll = r.Chance(0.8) ? r.Real(-30, 30) : r.Real(-180, 180);
    // Head-on, an A4 page fills about 0.035 / d² of a 60° 4:3 frame; tilt shrinks it.
    const double coverage = r.Real(0.2, 1.1);
    k.distance = std::clamp(std::sqrt(0.035 * std::cos(k.tilt * CV_PI / 180) / coverage), 0.1, 0.6) * r.Real(0.92, 1.08);
    k.aim = {static_cast<float>(r.Real(0.3, 0.7)), static_cast<float>(r.Real(0.3, 0.7))};
    if (r.Chance(0.4)) {
        k.blurLength = r.Real(1.5, 6);
        k.blurAngle = r.Real(0, 180);
    }
    k.noise = r.Real(0, 6);
    k.gain = r.Real(0.6, 1.3);
    k.offset = r.Real(-25, 25);
    if (r.Chance(0.5)) {
        k.gradient = r.Real(0, 0.4);
        k.gradientAngle = r.Real(0, 360);
    }
    if (r.Chance(0.2)) {
        k.handFraction = r.Real(0.04, 0.15);
        k.handAt = {static_cast<float>(r.Real(0.2, 0.8)), static_cast<float>(r.Real(0.4, 0.9))};
    }
    return k;
}

lp::vision::VirtualCamera OpenCamera(std::vector<lp::vision::VirtualPage> pages, std::vector<PathKey> path, uint32_t seed,
                                     double fps) {
    lp::vision::VirtualCameraOptions options;
    options.width = kFrameWidth;
    options.height = kFrameHeight;
    options.verticalFov = kFov;
    options.fps = fps;
    options.seed = seed;
    lp::vision::VirtualCamera camera(std::move(pages), std::move(path), options);
    std::string error;
    if (!camera.Open(&error)) Fail(error);
    return camera;
}

// `count` views of one page, each showing it over at least 20% of the frame: one key a second,
// so frame i is key i. `bookPage` labels them (-1: a page not in the book). `adjust` (optional)
// changes each key after it is drawn.
void RenderViews(const cv::Mat& page, int bookPage, int count, uint32_t seed, std::vector<View>& out,
                 const std::function<void(PathKey&)>& adjust = {}) {
    Rng r(seed);
    std::vector<PathKey> path;
    for (int i = 0; i < count * 4; ++i) {
        path.push_back(RandomView(r, 0, i));
        if (adjust) adjust(path.back());
    }
    auto camera = OpenCamera({{page, kPageWidthM}}, path, seed, 1);
    cv::Mat bgr;
    lp::vision::VirtualFrameTruth truth;
    for (int i = 0, made = 0; i < static_cast<int>(path.size()) && made < count; ++i) {
        if (camera.TruthAt(i).coverage < 0.2f) continue;
        camera.Render(i, bgr, truth);
        const PathKey& key = path[static_cast<size_t>(i)];
        out.push_back({Gray(bgr), bookPage, truth.corners, key.tilt, truth.coverage, key.blurLength > 1, key.handFraction > 0});
        ++made;
    }
}

void RenderBareDesks(int count, uint32_t seed, std::vector<View>& out) {
    Rng r(seed);
    for (int i = 0; i < count; ++i) {
        PathKey key = RandomView(r, -1, 0);
        key.handFraction = 0;
        auto camera = OpenCamera({}, {key}, seed + static_cast<uint32_t>(i), 1);
        cv::Mat bgr;
        lp::vision::VirtualFrameTruth truth;
        camera.Render(0, bgr, truth);
        out.push_back({Gray(bgr)});
    }
}

// ---- the baseline: what one writes first with OpenCV ----

struct BaselineTarget {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    cv::Size size;
};

BaselineTarget MakeBaselineTarget(const cv::Mat& pageBgr, cv::ORB& orb) {
    BaselineTarget t;
    const cv::Mat gray = Gray(pageBgr);
    orb.detectAndCompute(gray, cv::noArray(), t.keypoints, t.descriptors);
    t.size = gray.size();
    return t;
}

struct Found {
    int target = -1;  // index in the book detected with
    Quad corners{};
};

// The frame's ORB features matched against each page in turn; the page with the most RANSAC
// inliers (at least 15) wins. One per thread: it keeps its buffers.
class BaselineMatcher {
public:
    std::optional<Found> Detect(const std::vector<const BaselineTarget*>& targets, const cv::Mat& gray) {
        orb_->detectAndCompute(gray, cv::noArray(), keypoints_, descriptors_);
        if (descriptors_.rows < 2) return std::nullopt;
        std::optional<Found> best;
        int bestInliers = 0;
        for (size_t t = 0; t < targets.size(); ++t) {
            const BaselineTarget& target = *targets[t];
            if (target.descriptors.rows < 2) continue;
            knn_.clear();  // knnMatch appends to what it is given
            matcher_.knnMatch(descriptors_, target.descriptors, knn_, 2);
            from_.clear();
            to_.clear();
            for (const auto& m : knn_)
                if (m.size() == 2 && m[0].distance < 0.75f * m[1].distance) {
                    from_.push_back(target.keypoints[static_cast<size_t>(m[0].trainIdx)].pt);
                    to_.push_back(keypoints_[static_cast<size_t>(m[0].queryIdx)].pt);
                }
            if (from_.size() < kMinInliers) continue;
            const cv::Mat h = cv::findHomography(from_, to_, cv::RANSAC, 3, mask_);
            if (h.empty()) continue;
            const int inliers = cv::countNonZero(mask_);
            if (inliers < static_cast<int>(kMinInliers) || inliers <= bestInliers) continue;
            bestInliers = inliers;
            // Pixel centres sit at whole coordinates, so the page's edges are half a pixel out.
            const float w = static_cast<float>(target.size.width), hh = static_cast<float>(target.size.height);
            const std::vector<cv::Point2f> page{{-0.5f, -0.5f}, {w - 0.5f, -0.5f}, {w - 0.5f, hh - 0.5f}, {-0.5f, hh - 0.5f}};
            cv::perspectiveTransform(page, corners_, h);
            Found f;
            f.target = static_cast<int>(t);
            std::copy(corners_.begin(), corners_.end(), f.corners.begin());
            best = f;
        }
        return best;
    }

private:
    static constexpr size_t kMinInliers = 15;
    cv::Ptr<cv::ORB> orb_ = cv::ORB::create(1000);
    cv::BFMatcher matcher_{cv::NORM_HAMMING};
    std::vector<cv::KeyPoint> keypoints_;
    cv::Mat descriptors_, mask_;
    std::vector<std::vector<cv::DMatch>> knn_;
    std::vector<cv::Point2f> from_, to_, corners_;
};

// ---- the book, both ways ----

struct Pages {
    std::vector<cv::Mat> evalImages;  // the first pages' pictures, kept for rendering
    std::vector<lp::vision::TargetRecord> ours;
    std::vector<BaselineTarget> baseline;
};

// Both kinds of page features for the whole book, made a part at a time on a few threads.
Pages PreparePages(int count, int evalPages) {
    Pages pages;
    pages.evalImages.resize(static_cast<size_t>(evalPages));
    pages.ours.resize(static_cast<size_t>(count));
    pages.baseline.resize(static_cast<size_t>(count));
    constexpr int kPart = 10;
    const int workers = Workers();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            auto orb = cv::ORB::create(1000);
            for (int first = w * kPart; first < count; first += workers * kPart) {
                const int n = std::min(kPart, count - first);
                const auto images = lp::vision::GenerateBookPages(n, kSeed, kPageWidth, kPageHeight, first);
                for (int i = 0; i < n; ++i) {
                    const cv::Mat& image = images[static_cast<size_t>(i)];
                    const size_t p = static_cast<size_t>(first + i);
                    pages.ours[p] = lp::vision::BuildTarget(image, "page" + std::to_string(p + 1), kPageWidthM);
                    pages.baseline[p] = MakeBaselineTarget(image, *orb);
                    if (first + i < evalPages) pages.evalImages[p] = image;
                }
            }
        });
    for (auto& t : threads) t.join();
    return pages;
}

// One loaded book, both ways: `pages` are whole-book page numbers, in target order.
struct OurBook {
    std::vector<int> pages;
    lp::vision::Detector detector;
    double loadMs = 0;
};

std::unique_ptr<OurBook> MakeOurBook(const Pages& all, const std::vector<int>& pages) {
    auto book = std::make_unique<OurBook>();
    book->pages = pages;
    const auto start = Clock::now();
    lp::vision::TargetDatabase db;
    db.name = "bench";
    for (int p : pages) db.targets.push_back(all.ours[static_cast<size_t>(p)]);
    lp::vision::MarkSharedFeatures(db);
    lp::vision::KeepFeatureBudget(db);
    book->detector.Add(db);
    book->loadMs = Ms(Clock::now() - start);
    return book;
}

struct BaselineBook {
    std::vector<int> pages;
    std::vector<const BaselineTarget*> targets;
};

BaselineBook MakeBaselineBook(const Pages& all, const std::vector<int>& pages) {
    BaselineBook book{pages, {}};
    for (int p : pages) book.targets.push_back(&all.baseline[static_cast<size_t>(p)]);
    return book;
}

std::vector<int> Range(int first, int count) {
    std::vector<int> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) v[static_cast<size_t>(i)] = first + i;
    return v;
}

// ---- running and scoring ----

// Detects in a frame with book `book`, answering with whole-book page numbers.
using DetectFn = std::function<std::optional<Found>(size_t book, const cv::Mat& gray)>;

// `looks`: All for still pictures; a live camera gets one slanted look a frame.
DetectFn DetectWith(std::vector<std::unique_ptr<OurBook>>& books, lp::vision::Looks looks = lp::vision::Looks::All) {
    return [&books, looks](size_t b, const cv::Mat& gray) -> std::optional<Found> {
        const auto d = books[b]->detector.Detect(gray, looks);
        if (!d) return std::nullopt;
        return Found{books[b]->pages[static_cast<size_t>(d->target)], d->corners};
    };
}

DetectFn DetectWith(const std::vector<BaselineBook>& books) {
    auto matcher = std::make_shared<BaselineMatcher>();
    return [&books, matcher](size_t b, const cv::Mat& gray) -> std::optional<Found> {
        const auto d = matcher->Detect(books[b].targets, gray);
        if (!d) return std::nullopt;
        return Found{books[b].pages[static_cast<size_t>(d->target)], d->corners};
    };
}

struct Outcome {
    std::optional<Found> found;
    double ms = 0;
};

// Every frame through a detector made by `make`, on `workers` threads (each with a detector of
// its own, timing its frames alone). Views of page p go to book bookOf(p), others to book 0.
std::vector<Outcome> Run(const std::vector<const View*>& frames, const std::function<size_t(int)>& bookOf,
                         const std::function<DetectFn()>& make, int workers) {
    std::vector<Outcome> out(frames.size());
    auto work = [&](int w, int n) {
        const DetectFn detect = make();
        for (size_t i = static_cast<size_t>(w); i < frames.size(); i += static_cast<size_t>(n)) {
            const View& v = *frames[i];
            const size_t book = v.page >= 0 ? bookOf(v.page) : 0;
            const auto start = Clock::now();
            out[i].found = detect(book, v.gray);
            out[i].ms = Ms(Clock::now() - start);
        }
    };
    if (workers <= 1) {
        work(0, 1);
        return out;
    }
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) threads.emplace_back(work, w, workers);
    for (auto& t : threads) t.join();
    return out;
}

struct Score {
    int views = 0, found = 0, wrong = 0;  // views of book pages
    int negatives = 0, negativeHits = 0;  // frames of no book page
    std::vector<double> ms;               // per view
    std::vector<double> negativeMs;       // per frame of no book page
    std::vector<double> cornerError;      // per right answer
    std::vector<const View*> tried, missed;

    double recall() const { return views ? 100.0 * found / views : NAN; }
    int falsePositives() const { return wrong + negativeHits; }
};

void Tally(const std::vector<const View*>& frames, const std::vector<Outcome>& outcomes, Score& s) {
    for (size_t i = 0; i < frames.size(); ++i) {
        const View& v = *frames[i];
        const Outcome& o = outcomes[i];
        if (v.page < 0) {
            ++s.negatives;
            s.negativeHits += o.found.has_value();
            s.negativeMs.push_back(o.ms);
            continue;
        }
        ++s.views;
        s.ms.push_back(o.ms);
        s.tried.push_back(&v);
        if (o.found && o.found->target == v.page) {
            ++s.found;
            s.cornerError.push_back(CornerError(o.found->corners, v.corners));
        } else {
            s.wrong += o.found.has_value();
            s.missed.push_back(&v);
        }
    }
}

// `count` frames spread evenly over `frames` (all of them when count < 0).
std::vector<const View*> Sample(const std::vector<View>& frames, int count) {
    std::vector<const View*> out;
    const size_t n = frames.size(), want = count < 0 ? n : std::min(n, static_cast<size_t>(count));
    for (size_t i = 0; i < want; ++i) out.push_back(&frames[i * n / want]);
    return out;
}

// ---- tracking and first sight ----

struct TrackScore {
    std::vector<double> ms, cornerError;
    int frames = 0, tracked = 0, lost = 0, starts = 0;
};

// A slow pass over a page: found, then followed from frame to frame (found again if lost).
void ScoreTracking(const Pages& all, OurBook& book, const Config& config, TrackScore& s) {
    for (int t = 0; t < config.trackPaths; ++t) {
        const int page = t * config.evalPages / config.trackPaths;
        PathKey a, b;
        a.page = b.page = 0;
        a.tilt = 12;
        b.tilt = 32;
        a.heading = 40.0 * t;
        b.heading = a.heading + 25;
        a.distance = 0.33;
        b.distance = 0.27;
        a.aim = {0.45f, 0.5f};
        b.aim = {0.55f, 0.56f};
        b.roll = 8;
        a.noise = b.noise = 2;
        b.time = config.trackFrames / 30.0;
        auto camera = OpenCamera({{all.evalImages[static_cast<size_t>(page)], kPageWidthM}}, {a, b},
                                 kSeed + 500 + static_cast<uint32_t>(t), 30);
        lp::vision::FrameTracker tracker;
        bool following = false;
        cv::Mat bgr;
        while (camera.Read(bgr)) {
            const cv::Mat gray = Gray(bgr);
            const Quad truth = camera.truth().corners;
            ++s.frames;
            if (following) {
                const auto start = Clock::now();
                const auto followed = tracker.Track(gray);
                s.ms.push_back(Ms(Clock::now() - start));
                if (followed) {
                    ++s.tracked;
                    s.cornerError.push_back(CornerError(followed->corners, truth));
                    continue;
                }
                ++s.lost;
                following = false;
            }
            const auto found = book.detector.Detect(gray, lp::vision::Looks::OneSlant);
            if (found && book.pages[static_cast<size_t>(found->target)] == page) {
                tracker.Start(gray, *found, book.detector.target(found->target));
                following = true;
                ++s.starts;
            }
        }
    }
}

struct SlideScore {
    std::vector<int> frames;  // to the first right answer, per slide; -1: never
    int wrong = 0;
};

// A page slides into view, blurred by the motion. Frames count from the first in which it
// covers 20% of the picture (that frame is 1; found earlier counts as 1 too).
void ScoreSlides(const Pages& all, const Config& config, int slides, const DetectFn& detect, SlideScore& s) {
    Rng r(kSeed + 900);
    for (int i = 0; i < slides; ++i) {
        const int page = (i * 7) % config.evalPages;
        const size_t side = static_cast<size_t>(i % 4);
        const double dx = std::array{-1.0, 1.0, 0.0, 0.0}[side], dy = std::array{0.0, 0.0, -1.0, 1.0}[side];
        PathKey a;
        a.page = 0;
        a.distance = r.Real(0.3, 0.36);
        a.tilt = r.Real(10, 35);
        a.heading = r.Real(0, 360);
        a.noise = 2;
        a.blurLength = 3;
        a.blurAngle = dx != 0 ? 0 : 90;
        a.aim = {static_cast<float>(0.5 + 1.4 * dx), static_cast<float>(0.5 + 1.2 * dy)};
        PathKey b = a;
        b.time = 1.2;
        b.aim = {0.5f, 0.5f};
        PathKey c = b;
        c.time = 1.8;
        c.blurLength = 0;
        auto camera = OpenCamera({{all.evalImages[static_cast<size_t>(page)], kPageWidthM}}, {a, b, c},
                                 kSeed + 700 + static_cast<uint32_t>(i), 30);
        int first = -1;
        for (int f = 0; f < camera.frameCount() && first < 0; ++f)
            if (camera.TruthAt(f).coverage >= 0.2f) first = f;
        int result = -1;
        cv::Mat bgr;
        lp::vision::VirtualFrameTruth truth;
        for (int f = std::max(0, first - 2); first >= 0 && f < camera.frameCount(); ++f) {
            camera.Render(f, bgr, truth);
            const auto found = detect(0, Gray(bgr));
            if (!found) continue;
            if (found->target != page) {
                ++s.wrong;
                continue;
            }
            result = std::max(1, f - first + 1);
            break;
        }
        s.frames.push_back(result);
    }
}

// ---- twin pages ----

// The main book with twins of its first pages added, both ways; views of those pages and of
// their twins. A twin's whole-book page number is `firstTwin` + its index.
struct TwinSet {
    int firstTwin = 0;
    std::vector<std::unique_ptr<OurBook>> ours;  // one book, as DetectWith takes them
    std::vector<BaselineBook> baseline;
    std::vector<BaselineTarget> baselineTwins;
    std::vector<View> views;
};

void MakeTwinSet(const Pages& all, const Config& config, int firstTwin, TwinSet& set) {
    set.firstTwin = firstTwin;
    const auto twins = lp::vision::GenerateTwins(config.twins, kSeed, kPageWidth, kPageHeight);
    Pages withTwins;
    withTwins.ours = std::vector<lp::vision::TargetRecord>(all.ours.begin(), all.ours.begin() + config.mainSize);
    withTwins.ours.resize(size_t(firstTwin + config.twins));
    auto orb = cv::ORB::create(1000);
    for (int i = 0; i < config.twins; ++i) {
        const size_t p = static_cast<size_t>(firstTwin + i);
        withTwins.ours[p] = lp::vision::BuildTarget(twins[size_t(i)], "twin" + std::to_string(i + 1), kPageWidthM);
        set.baselineTwins.push_back(MakeBaselineTarget(twins[size_t(i)], *orb));
    }
    std::vector<int> members = Range(0, config.mainSize);
    for (int i = 0; i < config.twins; ++i) members.push_back(firstTwin + i);
    set.ours.push_back(MakeOurBook(withTwins, members));
    BaselineBook baseline{members, {}};
    for (int p : Range(0, config.mainSize)) baseline.targets.push_back(&all.baseline[static_cast<size_t>(p)]);
    for (const BaselineTarget& t : set.baselineTwins) baseline.targets.push_back(&t);
    set.baseline.push_back(std::move(baseline));
    for (int i = 0; i < config.twins; ++i) {
        RenderViews(all.evalImages[static_cast<size_t>(i)], i, config.viewsPerPage, kSeed + 1 + static_cast<uint32_t>(i), set.views);
        RenderViews(twins[size_t(i)], firstTwin + i, config.viewsPerPage, kSeed + 400 + static_cast<uint32_t>(i), set.views);
    }
}

// ---- loading a book as the app does ----

// A folder of this run's own: two runs at once must not read each other's files.
std::filesystem::path ScratchFolder(const std::string& what) {
    return std::filesystem::temp_directory_path() / ("lumipage-bench-tracker-" + what + "-" + std::to_string(getpid()));
}

struct AppLoad {
    std::vector<double> allMs, firstMs;  // per run: every page's load, and the first alone
};

// The app adds a page's data file and loads it once per page, so a book whose pages share one
// file is loaded once per page: `pages` loads of one file, each run on a fresh tracker.
AppLoad LoadLikeTheApp(const Pages& all, int pages, int runs) {
    const std::filesystem::path dir = ScratchFolder("load");
    lp::vision::TargetDatabase db;
    db.name = "Book";
    for (int p = 0; p < pages; ++p) db.targets.push_back(all.ours[static_cast<size_t>(p)]);
    lp::vision::MarkSharedFeatures(db);
    lp::vision::KeepFeatureBudget(db);
    lp::vision::WriteDatabase(db, dir);
    const std::vector<std::string> file{(dir / "Book.xml").string()};
    AppLoad load;
    for (int run = 0; run < runs; ++run) {
        lp::vision::VisionTracker tracker(nullptr);
        const auto start = Clock::now();
        for (int p = 0; p < pages; ++p) {
            if (!tracker.LoadData(file)) Fail("cannot load " + file[0]);
            if (p == 0) load.firstMs.push_back(Ms(Clock::now() - start));
        }
        load.allMs.push_back(Ms(Clock::now() - start));
        if (tracker.detector().targetCount() != static_cast<size_t>(pages)) Fail("the loaded book lost pages");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return load;
}

// ---- a book's tracker data in files ----

struct FileLoad {
    int pages = 0;
    double diskMb = 0;          // the .xml and the .dat
    double residentMib = 0;     // more resident after the load than before it
    double peakMib = 0;         // the most resident during it, over before it
    double ms = 0;
    int besidePages = 0;        // another book loaded beside it, built apart
    double besideMs = 0;
};

long ResidentKb() {
    long size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Pages as a book's tracker data in `dir`, marked and kept to budget as `targets build` makes it.
void WriteBook(const std::string& name, std::vector<lp::vision::TargetRecord> pages, const std::filesystem::path& dir) {
    lp::vision::TargetDatabase db;
    db.name = name;
    db.targets = std::move(pages);
    lp::vision::MarkSharedFeatures(db);
    lp::vision::KeepFeatureBudget(db);
    lp::vision::WriteDatabase(db, dir);
}

// The book's first `pages` pages written as tracker data, then read into a fresh tracker as
// the app reads them: the files' size, the time, and what the load keeps resident; then, when
// given, another book built apart loaded beside it.
FileLoad LoadFromFiles(const Pages& all, int pages, const std::vector<lp::vision::TargetRecord>* beside) {
    const std::filesystem::path dir = ScratchFolder("files");
    WriteBook("Book", {all.ours.begin(), all.ours.begin() + pages}, dir);
    if (beside) WriteBook("Other", *beside, dir / "other");
    FileLoad load;
    load.pages = pages;
    for (const char* file : {"Book.xml", "Book.dat"}) load.diskMb += std::filesystem::file_size(dir / file) / 1e6;
    {
        lp::vision::VisionTracker tracker(nullptr);
        malloc_trim(0);  // what was freed before must not count as the load's, nor hide its use
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts from what is resident now
        const long before = ResidentKb();
        auto start = Clock::now();
        if (!tracker.LoadData({(dir / "Book.xml").string()})) Fail("cannot load " + (dir / "Book.xml").string());
        load.ms = Ms(Clock::now() - start);
        load.residentMib = (ResidentKb() - before) / 1024.0;
        load.peakMib = (PeakKb() - before) / 1024.0;
        if (tracker.detector().targetCount() != static_cast<size_t>(pages)) Fail("the loaded book lost pages");
        if (beside) {
            start = Clock::now();
            if (!tracker.LoadData({(dir / "other" / "Other.xml").string()})) Fail("cannot load the other book");
            load.besideMs = Ms(Clock::now() - start);
            load.besidePages = static_cast<int>(beside->size());
            if (tracker.detector().targetCount() != static_cast<size_t>(pages) + beside->size()) Fail("the other book lost pages");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return load;
}

// ---- the table ----

struct Row {
    std::string metric, ours, baseline, goal, verdict;
};

template <class... Values>
std::string Format(const char* format, Values... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

std::string Percent(const Score& s) { return s.views ? Format("%.1f%% (%d/%d)", s.recall(), s.found, s.views) : "-"; }
std::string Times(const std::vector<double>& ms) {
    return ms.empty() ? "-" : Format("%.1f / %.1f", Median(ms), Percentile(ms, 0.95));
}
std::string Times(const Score& s) { return Times(s.ms); }
std::string Verdict(bool measured, bool met) { return !measured ? "not measured" : met ? "met" : "NOT MET"; }
std::string Plural(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

void PrintTable(const std::vector<Row>& rows) {
    size_t w[4] = {6, 4, 8, 4};
    for (const Row& r : rows)
        for (size_t i = 0; i < 4; ++i) w[i] = std::max(w[i], std::array{&r.metric, &r.ours, &r.baseline, &r.goal}[i]->size());
    const auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                          const std::string& e) {
        std::printf("%-*s  %-*s  %-*s  %-*s  %s\n", int(w[0]), a.c_str(), int(w[1]), b.c_str(), int(w[2]), c.c_str(), int(w[3]),
                    d.c_str(), e.c_str());
    };
    line("metric", "ours", "baseline", "goal", "");
    line(std::string(w[0], '-'), std::string(w[1], '-'), std::string(w[2], '-'), std::string(w[3], '-'), "-------");
    for (const Row& r : rows) line(r.metric, r.ours, r.baseline, r.goal, r.verdict);
}

// Recall of the main book by how hard the view was.
void PrintBreakdown(const Score& ours, const Score& baseline) {
    struct Band {
        const char* name;
        std::function<bool(const View&)> holds;
    };
    const Band bands[] = {
        {"tilt 0-20", [](const View& v) { return v.tilt < 20; }},
        {"tilt 20-40", [](const View& v) { return v.tilt >= 20 && v.tilt < 40; }},
        {"tilt 40-60", [](const View& v) { return v.tilt >= 40; }},
        {"coverage 20-40%", [](const View& v) { return v.coverage < 0.4; }},
        {"coverage 40-70%", [](const View& v) { return v.coverage >= 0.4 && v.coverage < 0.7; }},
        {"coverage 70-100%", [](const View& v) { return v.coverage >= 0.7; }},
        {"motion blur", [](const View& v) { return v.blurred; }},
        {"hand on the page", [](const View& v) { return v.hand; }},
    };
    const auto share = [](const Score& s, const Band& band) {
        int n = 0, missed = 0;
        for (const View* v : s.tried) n += band.holds(*v);
        for (const View* v : s.missed) missed += band.holds(*v);
        return n ? Format("%5.1f%% of %3d", 100.0 * (n - missed) / n, n) : std::string("    -");
    };
    std::printf("\nrecall by kind of view, main book:\n");
    for (const Band& band : bands)
        std::printf("  %-18s ours %s   baseline %s\n", band.name, share(ours, band).c_str(), share(baseline, band).c_str());
}

// ---- photograph pages and far pages ----

// A page as printed: ink is never quite black nor the paper quite white (about 60..236 of 255).
cv::Mat Printed(const cv::Mat& page) {
    cv::Mat out;
    page.convertTo(out, -1, 0.69, 60);
    return out;
}

// What a real camera adds to the bench's views of a printed page: a lens a little soft.
std::function<void(PathKey&)> SoftLens(uint32_t seed, double most) {
    auto r = std::make_shared<Rng>(seed);
    return [r, most](PathKey& k) { k.focusBlur = r->Real(0.5, most); };
}

// A book of one kind of page, and how it did: on the views of the main rows (plain), and on the
// same views of the pages printed and seen through a soft lens.
struct KindBook {
    std::string name;
    std::vector<cv::Mat> images;
    std::vector<std::unique_ptr<OurBook>> book;  // one, holding every page, built from `images`
    std::vector<View> views, printedViews;
    Score plain, printed;
};

std::unique_ptr<OurBook> BookOf(const std::vector<cv::Mat>& images) {
    lp::vision::TargetDatabase db;
    db.name = "kind";
    db.targets.resize(images.size());
    std::vector<std::thread> threads;
    for (int w = 0, workers = Workers(); w < workers; ++w)
        threads.emplace_back([&, w, workers] {
            for (size_t i = static_cast<size_t>(w); i < images.size(); i += static_cast<size_t>(workers))
                db.targets[i] = lp::vision::BuildTarget(images[i], "page" + std::to_string(i + 1), kPageWidthM);
        });
    for (auto& t : threads) t.join();
    lp::vision::MarkSharedFeatures(db);
    lp::vision::KeepFeatureBudget(db);
    auto book = std::make_unique<OurBook>();
    book->pages = Range(0, static_cast<int>(images.size()));
    book->detector.Add(db);
    return book;
}

// The demo book's pages, composed from photographs (content/demo/pages/page1.jpg, …).
std::vector<cv::Mat> DemoBookPages() {
    std::vector<cv::Mat> pages;
    for (int i = 1;; ++i) {
        const auto file = std::filesystem::path(LUMIPAGE_SOURCE_DIR) / "content/demo/pages" / ("page" + std::to_string(i) + ".jpg");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return pages;
        cv::Mat page = cv::imread(file.string(), cv::IMREAD_COLOR);
        if (page.empty()) Fail("cannot read " + file.string());
        pages.push_back(std::move(page));
    }
}

// Photographs installed as desktop backgrounds, each cut to a page's shape: up to `count`, spread
// evenly over those `targets rate` does not call too plain (none where no such package is
// installed), in path order.
std::vector<cv::Mat> InstalledPhotographPages(int count) {
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"/usr/share/backgrounds", "/usr/share/wallpapers"}) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::end(it);
             it.increment(ec)) {
            std::string extension = it->path().extension().string();
            for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The same picture is often shipped again at a huge size: the small ones are enough.
            // Those in folders of designed backgrounds are drawings, not photographs.
            const std::string folder = it->path().parent_path().filename().string();
            std::error_code sizeError;
            if (it->is_regular_file(sizeError) && (extension == ".jpg" || extension == ".jpeg") &&
                it->file_size(sizeError) < (4u << 20) && folder != "abstract" && folder != "desktop")
                files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    // Below this `targets rate` tells the author the page is too plain to be recognised.
    constexpr float kMinimumStars = 1;
    std::vector<cv::Mat> pages;
    for (const auto& file : files) {
        const cv::Mat photo = cv::imread(file.string(), cv::IMREAD_COLOR);
        if (photo.empty()) continue;
        // The largest page-shaped part of its middle, at the bench's page size.
        const double aspect = double(kPageWidth) / kPageHeight;
        const int w = std::min(photo.cols, static_cast<int>(photo.rows * aspect));
        const int h = std::min(photo.rows, static_cast<int>(w / aspect));
        if (h < kPageHeight / 2) continue;
        cv::Mat page;
        cv::resize(photo(cv::Rect((photo.cols - w) / 2, (photo.rows - h) / 2, w, h)), page, {kPageWidth, kPageHeight}, 0, 0,
                   cv::INTER_AREA);
        if (lp::vision::RateImage(page).stars >= kMinimumStars) pages.push_back(std::move(page));
    }
    std::vector<cv::Mat> sample;
    const size_t want = std::min(pages.size(), static_cast<size_t>(count));
    for (size_t i = 0; i < want; ++i) sample.push_back(pages[i * pages.size() / want]);
    return sample;
}

struct KindScores {
    std::vector<KindBook> kinds;  // drawn first, then the demo book's
    bool installed = false;       // photographs installed as backgrounds were found
};

// Each kind's book through the views of RandomView, page i of every kind seen from the same
// poses in the same light, plain and printed; the photograph books also through the frames of
// no page.
KindScores ScoreKinds(const Pages& all, const Config& config, const std::vector<const View*>& negatives) {
    KindScores out;
    const std::vector<cv::Mat> demo = DemoBookPages();
    if (demo.empty()) Fail("no demo book pages under " LUMIPAGE_SOURCE_DIR "/content/demo/pages");
    const int pages = std::min(static_cast<int>(demo.size()), config.evalPages);
    out.kinds.push_back({"drawn pages", {all.evalImages.begin(), all.evalImages.begin() + pages}, {}, {}, {}, {}, {}});
    out.kinds.push_back({"photograph pages (the demo book)", {demo.begin(), demo.begin() + pages}, {}, {}, {}, {}, {}});
    std::vector<cv::Mat> installed = InstalledPhotographPages(pages);
    out.installed = !installed.empty();
    if (out.installed)
        out.kinds.push_back({"photographs as whole pages (installed backgrounds)", std::move(installed), {}, {}, {}, {}, {}});
    for (size_t k = 0; k < out.kinds.size(); ++k) {
        KindBook& kind = out.kinds[k];
        kind.book.push_back(BookOf(kind.images));
        for (size_t p = 0; p < kind.images.size(); ++p) {
            const uint32_t seed = kSeed + 1000 + static_cast<uint32_t>(p);
            RenderViews(kind.images[p], static_cast<int>(p), config.kindViews, seed, kind.views);
            RenderViews(Printed(kind.images[p]), static_cast<int>(p), config.kindViews, seed, kind.printedViews,
                        SoftLens(seed, 1.5));
        }
        std::vector<const View*> frames = Sample(kind.views, -1);
        if (k > 0) frames.insert(frames.end(), negatives.begin(), negatives.end());
        const auto detect = [&] { return DetectWith(kind.book); };
        const auto one = [](int) { return size_t{0}; };
        Tally(frames, Run(frames, one, detect, 1), kind.plain);
        const auto printed = Sample(kind.printedViews, -1);
        Tally(printed, Run(printed, one, detect, 1), kind.printed);
    }
    return out;
}

constexpr double kDistancesM[] = {0.2, 0.3, 0.4, 0.5, 0.65, 0.8};
constexpr double kDistanceTilts[] = {0, 30};

// The views of one kind of page at one distance and tilt.
struct DistanceCell {
    size_t kind = 0;
    double distance = 0, tilt = 0;
    Score score;
};

// A printed page held fairly still in front of the camera: `distance` metres to the aimed point
// near the page's middle, `tilt` degrees off head-on towards any side, a soft lens, a little
// noise and a room's light.
PathKey HeldView(Rng& r, double distance, double tilt) {
    PathKey k;
    k.page = 0;
    k.distance = distance;
    k.tilt = tilt;
    k.heading = r.Real(0, 360);
    k.roll = r.Real(-20, 20);
    k.aim = {static_cast<float>(r.Real(0.45, 0.55)), static_cast<float>(r.Real(0.45, 0.55))};
    k.focusBlur = r.Real(0.5, 1.5);
    k.noise = r.Real(1, 3);
    k.gain = r.Real(0.8, 1.1);
    k.offset = r.Real(-10, 10);
    return k;
}

// The drawn and the demo book's pages, printed, at each distance and tilt, every page seen
// `views` times; each kind's own book.
std::vector<DistanceCell> ScoreDistances(KindScores& kinds, int views) {
    std::vector<DistanceCell> cells;
    for (size_t k = 0; k < std::min<size_t>(2, kinds.kinds.size()); ++k) {
        KindBook& kind = kinds.kinds[k];
        for (double distance : kDistancesM)
            for (double tilt : kDistanceTilts) {
                DistanceCell cell{k, distance, tilt, {}};
                std::vector<View> frames;
                for (size_t p = 0; p < kind.images.size(); ++p) {
                    const uint32_t seed = kSeed + 1500 + static_cast<uint32_t>(p * 100 + std::lround(distance * 100 + tilt));
                    Rng r(seed);
                    const cv::Mat printed = Printed(kind.images[p]);
                    for (int v = 0; v < views; ++v) {
                        auto camera = OpenCamera({{printed, kPageWidthM}}, {HeldView(r, distance, tilt)},
                                                 seed + static_cast<uint32_t>(v), 1);
                        cv::Mat bgr;
                        lp::vision::VirtualFrameTruth truth;
                        camera.Render(0, bgr, truth);
                        frames.push_back({Gray(bgr), static_cast<int>(p), truth.corners, tilt, truth.coverage});
                    }
                }
                const auto sampled = Sample(frames, -1);
                Tally(sampled, Run(sampled, [](int) { return size_t{0}; }, [&] { return DetectWith(kind.book); }, 1),
                      cell.score);
                cell.score.tried.clear();  // the frames go with this loop
                cell.score.missed.clear();
                cells.push_back(std::move(cell));
            }
    }
    return cells;
}

// The rows for the main table: each kind's recall (plain and printed), the photograph books'
// false positives, and recall at 50 cm.
std::vector<Row> KindRows(const KindScores& kinds, const std::vector<DistanceCell>& cells) {
    std::vector<Row> rows;
    if (kinds.kinds.empty()) return rows;
    const KindBook& drawn = kinds.kinds.front();
    const int pages = static_cast<int>(drawn.images.size());
    for (size_t k = 0; k < kinds.kinds.size(); ++k) {
        const KindBook& kind = kinds.kinds[k];
        for (const bool printed : {false, true}) {
            const Score& s = printed ? kind.printed : kind.plain;
            const Score& d = printed ? drawn.printed : drawn.plain;
            std::string goal, verdict;
            if (k > 0) {
                goal = Format("within 3 pt of drawn (%.1f%%)", d.recall());
                verdict = Verdict(true, s.recall() >= d.recall() - 3);
            }
            rows.push_back({printed ? "  the same printed, soft lens" : "recall, " + kind.name + ", " + Plural(pages, "page"),
                            Percent(s), "-", goal, verdict});
        }
        if (k > 0)
            rows.push_back({"  false positives, the same book",
                            Format("%d (%d of %d negatives, %d wrong page)", kind.plain.falsePositives(), kind.plain.negativeHits,
                                   kind.plain.negatives, kind.plain.wrong),
                            "-", "0", Verdict(true, kind.plain.falsePositives() == 0)});
    }
    if (!kinds.installed)
        rows.push_back({"recall, photographs as whole pages (installed backgrounds)", "none installed", "-", "", "not measured"});
    Score at50;
    for (const DistanceCell& c : cells)
        if (std::abs(c.distance - 0.5) < 1e-9) {
            at50.views += c.score.views;
            at50.found += c.score.found;
            at50.ms.insert(at50.ms.end(), c.score.ms.begin(), c.score.ms.end());
        }
    if (at50.views) {
        rows.push_back({"recall, A4 page printed, at 50 cm (head-on and 30 deg, both kinds)", Percent(at50), "-", ">= 95%",
                        Verdict(true, at50.recall() >= 95)});
        rows.push_back({"  detect ms median / p95 there", Times(at50), "-", "", ""});
    }
    return rows;
}

void PrintKindBreakdown(const KindScores& kinds, const std::vector<DistanceCell>& cells, int distanceViews) {
    if (kinds.kinds.empty()) return;
    const int pages = static_cast<int>(kinds.kinds.front().images.size());
    std::printf("\nrecall by kind of page, %s a kind, each page seen from the same %s as the main rows' (plain),\n"
                "and the same again printed (ink 60, paper 236 of 255) through a lens blurring by 0.5-1.5 px:\n",
                Plural(pages, "page").c_str(), Plural(kinds.kinds.front().plain.views / std::max(1, pages), "view").c_str());
    const auto perPage = [](const KindBook& kind, const Score& s) {
        std::string text;
        for (size_t p = 0; p < kind.images.size(); ++p) {
            int n = 0, missed = 0;
            for (const View* v : s.tried) n += v->page == static_cast<int>(p);
            for (const View* v : s.missed) missed += v->page == static_cast<int>(p);
            text += Format(" %d/%d", n - missed, n);
        }
        return text;
    };
    for (const KindBook& kind : kinds.kinds) {
        std::printf("  %s\n", kind.name.c_str());
        std::printf("    plain    %-17s detect ms %-12s per page:%s\n", Percent(kind.plain).c_str(), Times(kind.plain).c_str(),
                    perPage(kind, kind.plain).c_str());
        std::printf("    printed  %-17s detect ms %-12s per page:%s\n", Percent(kind.printed).c_str(),
                    Times(kind.printed).c_str(), perPage(kind, kind.printed).c_str());
    }
    if (!kinds.installed)
        std::printf("  photographs as whole pages: none installed under /usr/share/backgrounds or /usr/share/wallpapers, "
                    "not measured\n");
    if (cells.empty()) return;
    const double focal = 0.5 * kFrameHeight / std::tan(kFov * CV_PI / 360);
    std::printf("\nrecall by distance: an A4 page (%.2f m wide) printed, %dx%d, fov %.0f deg, a lens blurring by 0.5-1.5 px,\n"
                "%s of each page a cell; and the cell's median detect ms:\n",
                kPageWidthM, kFrameWidth, kFrameHeight, kFov, Plural(distanceViews, "view").c_str());
    std::printf("  %-8s  %-10s", "distance", "page width");
    for (size_t k = 0; k < std::min<size_t>(2, kinds.kinds.size()); ++k)
        for (double tilt : kDistanceTilts)
            std::printf("  %-25s", Format("%s, %s", k == 0 ? "drawn" : "photograph",
                                          tilt == 0 ? "head-on" : Format("tilted %.0f deg", tilt).c_str())
                                       .c_str());
    std::printf("\n");
    for (double distance : kDistancesM) {
        std::printf("  %-8s  %-10s", Format("%.0f cm", distance * 100).c_str(),
                    Format("%.0f px", kPageWidthM * focal / distance).c_str());
        for (const DistanceCell& c : cells)
            if (c.distance == distance)
                std::printf("  %-25s", Format("%s, %.0f ms", Percent(c.score).c_str(), Median(c.score.ms)).c_str());
        std::printf("\n");
    }
}

void Usage() {
    std::printf("usage: bench_tracker [--quick] [--kinds]\n"
                "  Page detection and tracking on rendered views of generated book pages (and of twin pages\n"
                "  sharing their main picture), ours against a plain OpenCV matcher, and a book's tracker\n"
                "  data loaded as the app loads it; prints one table with the goals.\n"
                "  --quick  a smaller run: fewer views, books of up to 50 pages\n"
                "  --kinds  only the rows by kind of page (drawn, photographs) and by distance\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, kindsOnly = false;
    if (const std::optional<int> exit = lp::bench::ReadSwitches(argc, argv, "bench_tracker", Usage,
                                                                {{"--quick", &quick}, {"--kinds", &kindsOnly}}))
        return *exit;
    Config config = quick ? QuickConfig() : Config{};
    if (kindsOnly) {
        config.sizes.clear();
        config.fileBooks.clear();
        config.twins = 0;
    }
    // One OpenCV thread: per-core times that hold still on a busy machine. Preparation and the
    // slow baseline share the work out over threads of our own instead.
    cv::setNumThreads(1);
    const auto runStart = Clock::now();
    const auto progress = [&](const std::string& what) {
        std::fprintf(stderr, "[%6.1f s] %s\n", Ms(Clock::now() - runStart) / 1000, what.c_str());
    };
    const int largest = config.sizes.empty() ? config.evalPages : *std::max_element(config.sizes.begin(), config.sizes.end());

    progress("making " + std::to_string(largest) + " pages and their features");
    const Pages pages = PreparePages(largest, config.evalPages);

    progress("rendering views");
    std::vector<View> views, negatives;
    for (int p = 0; p < config.evalPages; ++p)
        RenderViews(pages.evalImages[static_cast<size_t>(p)], p, config.viewsPerPage, kSeed + 1 + static_cast<uint32_t>(p), views);
    const auto lookAlikes = lp::vision::GenerateLookAlikes(config.lookAlikes, kSeed, kPageWidth, kPageHeight);
    for (size_t i = 0; i < lookAlikes.size(); ++i)
        RenderViews(lookAlikes[i], -1, config.lookAlikeViews, kSeed + 100 + static_cast<uint32_t>(i), negatives);
    const size_t lookAlikeFrames = negatives.size();
    const auto others = lp::vision::GenerateDistractors(config.otherPictures, kSeed, kPageWidth, kPageHeight);
    for (size_t i = 0; i < others.size(); ++i)
        RenderViews(others[i], -1, config.otherPictureViews, kSeed + 200 + static_cast<uint32_t>(i), negatives);
    const size_t otherFrames = negatives.size() - lookAlikeFrames;
    RenderBareDesks(config.bareDesks, kSeed + 300, negatives);
    for (const cv::Mat& picture : lp::vision::GenerateDistractors(config.flatPictures, kSeed + 1, kFrameWidth, kFrameHeight))
        negatives.push_back({Gray(picture)});
    const auto allViews = Sample(views, -1), allNegatives = Sample(negatives, -1);
    const auto baselineNegatives = Sample(negatives, config.baselineNegatives);

    struct SizeResult {
        int size = 0;
        Score ours, baseline;
        Score live;  // frames of no page, one slanted look each, as the live camera gets
        double loadMs = 0;
    };
    std::vector<SizeResult> results;
    std::vector<std::unique_ptr<OurBook>> mainOurs;
    std::vector<BaselineBook> mainBaseline;
    for (int size : config.sizes) {
        progress("books of " + Plural(size, "page"));
        SizeResult r;
        r.size = size;
        // Smaller than the evaluation set: several books side by side, each view tried on its own.
        const int books = size < config.evalPages ? config.evalPages / size : 1;
        std::vector<std::unique_ptr<OurBook>> ours;
        std::vector<BaselineBook> baseline;
        for (int b = 0; b < books; ++b) {
            const auto members = Range(b * size, size);
            ours.push_back(MakeOurBook(pages, members));
            baseline.push_back(MakeBaselineBook(pages, members));
            r.loadMs = std::max(r.loadMs, ours.back()->loadMs);
        }
        const auto bookOf = [&](int page) { return books > 1 ? static_cast<size_t>(page / size) : size_t{0}; };
        const bool main = size == config.mainSize, withNegatives = main || size == largest;

        std::vector<const View*> frames = allViews;
        if (withNegatives) frames.insert(frames.end(), allNegatives.begin(), allNegatives.end());
        Tally(frames, Run(frames, bookOf, [&] { return DetectWith(ours); }, 1), r.ours);
        if (withNegatives)
            Tally(allNegatives, Run(allNegatives, bookOf, [&] { return DetectWith(ours, lp::vision::Looks::OneSlant); }, 1), r.live);

        const auto sampled = config.baselineViews.find(size);
        std::vector<const View*> baselineFrames = Sample(views, sampled == config.baselineViews.end() ? -1 : sampled->second);
        if (main) baselineFrames.insert(baselineFrames.end(), baselineNegatives.begin(), baselineNegatives.end());
        progress("  baseline on " + Plural(static_cast<int>(baselineFrames.size()), "frame"));
        Tally(baselineFrames, Run(baselineFrames, bookOf, [&] { return DetectWith(baseline); }, Workers()), r.baseline);
        if (main) {
            mainOurs = std::move(ours);
            mainBaseline = std::move(baseline);
        }
        results.push_back(std::move(r));
    }

    TwinSet twins;
    Score twinsOurs, twinsBaseline;
    if (config.twins > 0) {
        progress("twin pages: the main book and twins of its first " + Plural(config.twins, "page"));
        MakeTwinSet(pages, config, largest, twins);
        const auto twinViews = Sample(twins.views, -1);
        Tally(twinViews, Run(twinViews, [](int) { return size_t{0}; }, [&] { return DetectWith(twins.ours); }, 1), twinsOurs);
        const auto twinBaselineViews = Sample(twins.views, config.baselineTwinViews);
        Tally(twinBaselineViews,
              Run(twinBaselineViews, [](int) { return size_t{0}; }, [&] { return DetectWith(twins.baseline); }, Workers()),
              twinsBaseline);
    }

    AppLoad appLoad;
    if (!kindsOnly && largest >= config.appBookPages) {
        progress("loading a " + std::to_string(config.appBookPages) + "-page book as the app does");
        appLoad = LoadLikeTheApp(pages, config.appBookPages, config.appLoadRuns);
    }

    std::vector<FileLoad> fileLoads;
    std::vector<lp::vision::TargetRecord> beside;
    for (int size : config.fileBooks) {
        if (size > largest) continue;
        const bool withBeside = size == largest && size >= 1000;
        if (withBeside)
            for (const cv::Mat& page : lp::vision::GenerateLookAlikes(config.besidePages, kSeed + 400, kPageWidth, kPageHeight))
                beside.push_back(lp::vision::BuildTarget(page, "other" + std::to_string(beside.size() + 1), kPageWidthM));
        progress("writing a " + Plural(size, "page") + " book's tracker data and loading it");
        fileLoads.push_back(LoadFromFiles(pages, size, withBeside ? &beside : nullptr));
    }

    TrackScore tracking;
    SlideScore slidesOurs, slidesBaseline;
    if (!mainOurs.empty()) {
        progress("tracking and first sight");
        ScoreTracking(pages, *mainOurs.front(), config, tracking);
        ScoreSlides(pages, config, config.slides, DetectWith(mainOurs, lp::vision::Looks::OneSlant), slidesOurs);
        ScoreSlides(pages, config, config.baselineSlides, DetectWith(mainBaseline), slidesBaseline);
    }
    progress("photograph pages and far pages");
    KindScores kinds = ScoreKinds(pages, config, allNegatives);
    const std::vector<DistanceCell> distances = ScoreDistances(kinds, config.distanceViews);
    progress("done");
    if (kindsOnly) {
        PrintTable(KindRows(kinds, distances));
        PrintKindBreakdown(kinds, distances, config.distanceViews);
        return 0;
    }

    // ---- the table ----
    const auto find = [&](int size) -> const SizeResult* {
        for (const SizeResult& r : results)
            if (r.size == size) return &r;
        return nullptr;
    };
    const SizeResult* main = find(config.mainSize);
    const SizeResult* one = find(1);
    const SizeResult* big = find(1000);
    const auto sample = [](const Score& ours, const Score& baseline) {
        return baseline.views < ours.views ? Format(" [%d views]", baseline.views) : std::string();
    };
    std::vector<Row> rows;
    if (main) {
        const Score &o = main->ours, &b = main->baseline;
        rows.push_back({"recall, " + Plural(main->size, "target"), Percent(o), Percent(b) + sample(o, b), ">= 95%",
                        Verdict(true, o.recall() >= 95)});
        rows.push_back({"false positives, " + Plural(main->size, "target"),
                        Format("%d (%d of %d negatives, %d wrong page)", o.falsePositives(), o.negativeHits, o.negatives, o.wrong),
                        Format("%d (%d of %d, %d wrong)", b.falsePositives(), b.negativeHits, b.negatives, b.wrong), "0",
                        Verdict(true, o.falsePositives() == 0)});
        const double err = Median(o.cornerError);
        rows.push_back({"median corner error", Format("%.2f px", err), Format("%.2f px", Median(b.cornerError)), "<= 3 px",
                        Verdict(!o.cornerError.empty(), err <= 3)});
    }
    for (const SizeResult& r : results) {
        std::string goal, verdict;
        if (&r == main) {
            goal = "<= 0.5x baseline, recall >= baseline";
            verdict = Verdict(true, Median(r.ours.ms) <= 0.5 * Median(r.baseline.ms) && r.ours.recall() >= r.baseline.recall());
        } else if (&r == big && one) {
            goal = Format("<= 2x ours at 1 target (%.1f ms)", 2 * Median(one->ours.ms));
            verdict = Verdict(true, Median(r.ours.ms) <= 2 * Median(one->ours.ms));
        }
        rows.push_back({"detect ms median / p95, " + Plural(r.size, "target"), Times(r.ours),
                        Times(r.baseline) + sample(r.ours, r.baseline), goal, verdict});
    }
    // A camera pointed at no page still runs detection every frame.
    for (const SizeResult* r : {main, big}) {
        if (!r || r->ours.negativeMs.empty()) continue;
        // A thousand pages may take twice what fifty do.
        const double still = r == main ? 40 : 80, live = r == main ? 20 : 40;
        rows.push_back({"detect ms median / p95, no page, " + Plural(r->size, "target"), Times(r->ours.negativeMs),
                        Times(r->baseline.negativeMs), Format("median <= %.0f ms", still),
                        Verdict(true, Median(r->ours.negativeMs) <= still)});
        rows.push_back({"  the same, live camera (one slanted look at most)", Times(r->live.negativeMs), "-",
                        Format("median <= %.0f ms", live), Verdict(true, Median(r->live.negativeMs) <= live)});
    }
    for (const SizeResult& r : results) {
        if (&r == main) continue;
        std::string goal, verdict;
        if (&r == big && one) {
            goal = Format("as at 1 target (%.1f%%, within 1 pt)", one->ours.recall());
            verdict = Verdict(true, r.ours.recall() >= one->ours.recall() - 1);
        }
        rows.push_back({"recall, " + Plural(r.size, "target"), Percent(r.ours), Percent(r.baseline) + sample(r.ours, r.baseline),
                        goal, verdict});
    }
    if (const SizeResult& r = results.back(); &r != main) {
        rows.push_back({"false positives, " + Plural(r.size, "target"),
                        Format("%d (%d of %d negatives, %d wrong page)", r.ours.falsePositives(), r.ours.negativeHits,
                               r.ours.negatives, r.ours.wrong),
                        "-", "0", Verdict(true, r.ours.falsePositives() == 0)});
        rows.push_back({"ms to make the book in memory, " + Plural(r.size, "target") + " (marks, rivals, index)", Format("%.0f", r.loadMs), "-", "", ""});
    }
    if (twinsOurs.views) {
        rows.push_back({"recall, twin pairs (" + Plural(config.twins, "page") + " and their twins)", Percent(twinsOurs),
                        Percent(twinsBaseline) + sample(twinsOurs, twinsBaseline), ">= 95%",
                        Verdict(true, twinsOurs.recall() >= 95)});
        rows.push_back({"  twin pairs: reported as the other page", Format("%d of %d views", twinsOurs.wrong, twinsOurs.views),
                        Format("%d of %d", twinsBaseline.wrong, twinsBaseline.views), "0", Verdict(true, twinsOurs.wrong == 0)});
    }
    if (!appLoad.allMs.empty())
        rows.push_back({Format("load ms, %d-page book as the app loads it (%d loads of one file)", config.appBookPages,
                               config.appBookPages),
                        Format("%.0f (the first load %.0f)", Median(appLoad.allMs), Median(appLoad.firstMs)), "-", "", ""});
    for (const FileLoad& f : fileLoads) {
        const bool goals = f.pages == 1000;
        rows.push_back({"tracker data on disk, " + Plural(f.pages, "page"),
                        Format("%.1f MB (%.0f KB a page)", f.diskMb, 1000 * f.diskMb / f.pages), "-", goals ? "<= 100 MB" : "",
                        goals ? Verdict(true, f.diskMb <= 100) : ""});
        rows.push_back({"resident after loading it, " + Plural(f.pages, "page"),
                        Format("+%.1f MiB (peak +%.1f MiB)", f.residentMib, f.peakMib), "-", goals ? "<= 150 MiB" : "",
                        goals ? Verdict(true, f.residentMib <= 150) : ""});
        rows.push_back({"load ms from its files, " + Plural(f.pages, "page"), Format("%.0f", f.ms), "-",
                        goals ? "<= 2000" : "", goals ? Verdict(true, f.ms <= 2000) : ""});
        if (f.besidePages > 0)
            rows.push_back({Format("  then a %d-page book built apart, beside it", f.besidePages), Format("%.0f", f.besideMs), "-",
                            "", ""});
    }
    if (main) {
        const double detectMs = Median(main->ours.ms), trackMs = Median(tracking.ms);
        const std::string goal = Format("<= 0.2x our detection (%.2f ms)", 0.2 * detectMs);
        if (tracking.ms.empty()) {
            rows.push_back({"tracking ms median / p95", "never started", "-", goal, Verdict(false, false)});
        } else {
            rows.push_back({"tracking ms median / p95", Format("%.2f / %.2f", trackMs, Percentile(tracking.ms, 0.95)),
                            Format("- (detects each frame: %.0f)", Median(main->baseline.ms)), goal,
                            Verdict(true, trackMs <= 0.2 * detectMs)});
            rows.push_back({"tracking: frames followed, corner error",
                            Format("%d of %d, lost %d, %.2f px", tracking.tracked, tracking.frames, tracking.lost,
                                   Median(tracking.cornerError)),
                            "-", "", ""});
        }
    }
    const auto slideText = [](const SlideScore& s) {
        std::vector<double> found;
        int never = 0;
        for (int f : s.frames) {
            if (f < 0) ++never;
            else found.push_back(f);
        }
        const double worst = found.empty() ? NAN : *std::max_element(found.begin(), found.end());
        return Format("%.0f / %.0f", Median(found), worst) + (never ? Format(", %d never", never) : "") +
               (s.wrong ? Format(", %d wrong", s.wrong) : "") + Format(" [%zu slides]", s.frames.size());
    };
    if (!slidesOurs.frames.empty()) {
        const bool within = std::all_of(slidesOurs.frames.begin(), slidesOurs.frames.end(), [](int f) { return f >= 1 && f <= 3; });
        rows.push_back({"frames to first detection, median / worst", slideText(slidesOurs), slideText(slidesBaseline),
                        "<= 3, every slide", Verdict(true, within && slidesOurs.wrong == 0)});
    }

    for (Row& row : KindRows(kinds, distances)) rows.push_back(std::move(row));

    std::printf("\nPage tracker: %d pages, %zu views (tilt 0-60 deg, page on 20-100%% of the frame, blur, noise, light,\n"
                "hands); %zu frames of no book page (%zu of %d look-alike pages, %zu of other pictures, %d bare desks,\n"
                "%d flat pictures); %zu views of %d twin pairs in a %d-page book. %dx%d frames, fov %.0f deg; one OpenCV\n"
                "thread; times are Detect or Track alone.\n\n",
                config.evalPages, views.size(), negatives.size(), lookAlikeFrames, config.lookAlikes, otherFrames,
                config.bareDesks, config.flatPictures, twins.views.size(), config.twins, config.mainSize + config.twins,
                kFrameWidth, kFrameHeight, kFov);
    PrintTable(rows);
    std::printf("\nBelow %d targets several books of that size are loaded side by side, each view tried on the one\n"
                "holding its page, so every size sees the same views. The baseline matches every page in turn, so\n"
                "[n views] marks where it ran on an even sample of them (and on %zu of the negatives at %d).\n",
                config.mainSize, baselineNegatives.size(), config.mainSize);
    if (!big) std::printf("1,000 targets: not run (--quick).\n");
    if (main) PrintBreakdown(main->ours, main->baseline);
    PrintKindBreakdown(kinds, distances, config.distanceViews);
    std::printf("\nwhole run %.0f s\n", Ms(Clock::now() - runStart) / 1000);
    return 0;
}

// The live tracker as the app runs it: the app's frame every 1/60 s, the virtual camera live at
// 30 fps (read on its own thread), pages searched for on another. Measures what the frame itself
// costs on the main thread — following a page, look-alike pages in view while the search works
// beside it, multi-target following a spread — and how soon a page cut into view is reported.
// Each is run live and in lockstep (each frame waiting for its picture and its search, as runs
// at a fixed frame time do, and as every frame did before the search had a thread).
// Prints one table with each goal marked met or not. `--quick` makes a smaller run.
#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ar/camera/virtual_camera.h"
#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"
#include "platform/ar/vision/vision_tracker.h"
#include "platform/engine/runtime.h"
#include "quick_flag.h"

namespace {

using lp::vision::PathKey;
using lp::vision::VirtualPage;
using Clock = std::chrono::steady_clock;

// Builds a book of generated pages and its tracker data, then plays scripted camera paths over it
// with the vision tracker. Play runs one path and records a Frame for each Update, along with the
// search times; FrameMs and Measure turn those records into frame costs and latencies, and main
// gathers them into the rows of one table. The path builders say which page is looked at and when,
// by index into the page list passed with them, so a path and its list belong together. Measure
// rebuilds the camera Play used, so both must keep the same options and seed.
constexpr uint32_t kSeed = 2024;
constexpr float kPageWidthM = 0.21f;
// The pixel shape also sets the height in metres: 0.21 * 1131 / 800 is about 0.297.
constexpr int kPageWidth = 800, kPageHeight = 1131;
// The app runs twice as fast as the camera, so about half the live frames find no new picture;
// Frame::newPicture tells them apart.
constexpr double kCameraFps = 30, kAppHz = 60;

// `spreads` may be at most half of `bookPages`, as a spread uses up two pages. `lookAlikes` also
// sets how many other pictures are made for the second cut test.
struct Config {
    int bookPages = 50;
    int followPasses = 5;     // 3 s each
    int lookAlikes = 10;      // 2 s each
    int spreads = 4;          // 3 s each
    int cuts = 20;            // 1 s of desk, then 1 s of a page
};

Config QuickConfig() { return {.bookPages = 20, .followPasses = 2, .lookAlikes = 4, .spreads = 2, .cuts = 6}; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest rank, without interpolation: of 10 values, p = 0.5 gives rank 5, the fifth smallest, and
// p = 0.99 gives ceil(9.9) = 10, the largest. The vector is taken by value because it gets sorted.
// Empty input gives NAN, which fails any `<=` goal.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(i, 1, v.size()) - 1];
}
// With an even count this is the lower of the two middle values, not their mean: the second of
// four.
double Median(const std::vector<double>& v) { return Percentile(v, 0.5); }

// The values go through C varargs, so pass numbers and C strings, never a std::string. Text beyond
// 255 characters is cut off.
template <class... Values>
std::string Format(const char* format, Values... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Median / p95 / p99, the order the metric names in the table promise.
std::string Times(const std::vector<double>& ms) {
    if (ms.empty()) return "-";
    return Format("%.1f / %.1f / %.1f", Median(ms), Percentile(ms, 0.95), Percentile(ms, 0.99));
}

// Usable at any depth: [[noreturn]] lets callers carry on without handling the failed case.
// std::exit does not unwind the stack, so destructors of locals do not run.
[[noreturn]] void Fail(const std::string& error) {
    std::fprintf(stderr, "bench_live_tracker: %s\n", error.c_str());
    std::exit(1);
}

// ---- the book ----

struct Book {
    std::vector<cv::Mat> images;
    // Its folder also holds the `data` directory Play gives to the runtime.
    std::filesystem::path xml;
};

// The pages' features on two threads, written as the app's tracker data.
Book MakeBook(int pages, const std::filesystem::path& dir) {
    Book book;
    book.images = lp::vision::GenerateBookPages(pages, kSeed, kPageWidth, kPageHeight);
    // The name and the file name `Book.xml` below go together; change both.
    lp::vision::TargetDatabase db;
    db.name = "Book";
    // Sized before the threads start: they write to separate elements of a vector that no longer
    // moves, so no lock is needed.
    db.targets.resize(book.images.size());
    std::vector<std::thread> threads;
    for (size_t w = 0; w < 2; ++w)
        threads.emplace_back([&, w] {
            // One thread takes pages 0, 2, 4..., the other 1, 3, 5.... `w` is captured by value
            // because the loop goes on changing it. Names count from one, so index 11 is "page12";
            // Measure builds the same names to check reports.
            for (size_t p = w; p < book.images.size(); p += 2)
                db.targets[p] = lp::vision::BuildTarget(book.images[p], "page" + std::to_string(p + 1), kPageWidthM);
        });
    // Marking shared features takes the whole database, so both halves must be finished first.
    for (auto& t : threads) t.join();
    lp::vision::MarkSharedFeatures(db);
    lp::vision::WriteDatabase(db, dir);
    book.xml = dir / "Book.xml";
    return book;
}

// ---- playing a path ----

struct Frame {
    double at = 0;         // ms from the start
    int64_t picture = -1;  // the camera picture shown
    bool newPicture = false;
    // The time of the Update call alone; in lockstep this includes its waits.
    double ms = 0;  // Update
    size_t pages = 0;
    std::string first;  // the first page reported
};

// Left empty for a run that was not made; the table then shows "-".
struct Played {
    std::vector<Frame> frames;
    std::vector<double> searchMs;  // each search answered
};

// Plays `path` over `pages` through the vision tracker, live or in lockstep, with the app's
// frame every 1/60 s, until the camera's last picture (or its picture `lastPicture`).
Played Play(const Book& book, const std::vector<VirtualPage>& pages, const std::vector<PathKey>& path,
            lp::ar::TrackingOption option, bool lockstep, int64_t lastPicture = -1) {
    lp::RuntimeOptions runtimeOptions;
    runtimeOptions.persistentDataPath = book.xml.parent_path() / "data";
    // This switch is what makes a run lockstep; the tracker and the camera are set up alike in
    // both modes.
    runtimeOptions.deterministicLoads = lockstep;
    // Declared before the tracker, so it outlives it. It is never stepped: the loop below calls
    // the tracker directly, which keeps other engine work out of the times.
    lp::Runtime runtime(runtimeOptions);
    const lp::vision::VirtualCameraOptions options{.width = 640, .height = 480, .verticalFov = 60, .fps = kCameraFps, .seed = kSeed};
    auto camera = std::make_unique<lp::vision::VirtualCamera>(pages, path, options);
    // Read while the camera is still ours, as the next line moves it into the tracker. The limit
    // is held to the last picture the path has; a larger one would never be reached and the loop
    // would not end normally.
    const int64_t last = lastPicture >= 0 ? std::min<int64_t>(lastPicture, camera->frameCount() - 1) : camera->frameCount() - 1;
    lp::vision::VisionTracker tracker(std::move(camera));
    if (!tracker.LoadData({book.xml.string()})) Fail("cannot load " + book.xml.string());
    tracker.SetTrackingOption(option);
    tracker.StartCamera();
    Played played;
    lp::ar::TrackingState state;
    const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / kAppHz));
    const auto begin = Clock::now();
    auto next = begin;
    int64_t searched = -1;
    Clock::time_point lastNew = Clock::now();
    // Tests for "not yet at" the last picture, not for equality, because a live run may step over
    // pictures.
    while (played.frames.empty() || played.frames.back().picture < last) {
        const auto start = Clock::now();
        tracker.Update(state, true);
        Frame& f = played.frames.emplace_back();
        f.ms = Ms(Clock::now() - start);
        f.at = Ms(start - begin);
        f.picture = tracker.frameNumber();
        // The first frame has nothing to compare with and counts as new. After that the frame just
        // added is at size() - 1, so its predecessor is at size() - 2.
        f.newPicture = played.frames.size() == 1 || f.picture != played.frames[played.frames.size() - 2].picture;
        f.pages = state.result.count();
        // result[0] is read only when something is reported; otherwise `first` stays empty.
        if (f.pages) f.first = state.result[0].name;
        // A search may be answered several frames after it began. Only a change of the searched
        // picture's number marks a new answer, so one duration is not recorded again on the frames
        // in between.
        if (tracker.searchedFrame() != searched) {
            searched = tracker.searchedFrame();
            played.searchMs.push_back(tracker.lastDetectMs());
        }
        if (f.newPicture) lastNew = Clock::now();
        // Without this, a camera that stops delivering would leave the loop waiting forever for
        // `last`.
        if (Clock::now() - lastNew > std::chrono::seconds(10)) Fail("the camera stopped before its last picture");
        // Added to the previous deadline, not to the current time, so one late frame does not
        // shift the rest. After a 40 ms Update the deadlines at 16.7 and 33.3 ms have passed, the
        // sleeps return at once, and the loop is back in step at 50 ms.
        next += tick;
        if (!lockstep) std::this_thread::sleep_until(next);
    }
    return played;
}

// The main thread's time in frames that took a new picture and pass `keep`.
std::vector<double> FrameMs(const Played& played, const std::function<bool(const Frame&)>& keep) {
    std::vector<double> ms;
    // Frames that met no new picture are left out, since at 60 Hz over 30 fps they would be about
    // half the sample and would hide the cost of handling a picture.
    for (const Frame& f : played.frames)
        if (f.newPicture && keep(f)) ms.push_back(f.ms);
    return ms;
}

// ---- the paths ----

// A slow pass over each of the first pages: leaning in and turning a little.
std::vector<PathKey> FollowPath(int passes, int bookPages) {
    std::vector<PathKey> path;
    for (int t = 0; t < passes; ++t) {
        PathKey a;
        a.time = 3.0 * t;
        // Steps of seven spread the passes over the book: pages 0, 7, 14, 21 and 28 for five
        // passes. The modulo keeps the index valid in a small book.
        a.page = (t * 7) % bookPages;
        a.tilt = 12;
        a.heading = 40.0 * t;
        a.distance = 0.33;
        a.aim = {0.45f, 0.5f};
        a.noise = 2;
        // Copied so that page and noise carry over; only the view changes between the two keys.
        PathKey b = a;
        // Ends 0.05 s before the next pass begins, so the keys of two passes never share a time.
        b.time = a.time + 2.95;
        b.tilt = 32;
        b.heading = a.heading + 25;
        b.distance = 0.27;
        b.aim = {0.55f, 0.56f};
        b.roll = 8;
        path.push_back(a);
        path.push_back(b);
    }
    return path;
}

// Each look-alike page in turn, the camera drifting over it.
std::vector<PathKey> LookAlikePath(int count) {
    std::vector<PathKey> path;
    for (int i = 0; i < count; ++i) {
        PathKey a;
        a.time = 2.0 * i;
        // An index into the look-alike list, not the book, so `count` must not exceed the length
        // of that list.
        a.page = i;
        // Distance repeats after 4 pages and tilt after 5, so the pairs differ for the first 20.
        // Page 6 gets 0.3 + 0.02 * 2 = 0.34 and a tilt of 5 + 5 * 1 = 10.
        a.distance = 0.3 + 0.02 * (i % 4);
        a.tilt = 5.0 + 5 * (i % 5);
        a.heading = 37.0 * i;
        a.aim = {0.45f, 0.45f};
        a.noise = 2;
        PathKey b = a;
        b.time = a.time + 1.95;
        b.aim = {0.55f, 0.55f};
        path.push_back(a);
        path.push_back(b);
    }
    return path;
}

// Two book pages side by side, as the book lies open, the camera panning over them.
std::vector<VirtualPage> Spreads(const Book& book, int count) {
    std::vector<VirtualPage> spreads;
    for (int i = 0; i < count; ++i) {
        cv::Mat both;
        // Needs 2 * count images in the book, and hconcat needs equal heights and types. Spread 1
        // joins images 2 and 3, which the database knows as page3 and page4.
        cv::hconcat(book.images[size_t(2 * i)], book.images[size_t(2 * i + 1)], both);
        // Twice the pixels over twice the width, so each half keeps the physical size its target
        // was built with.
        spreads.push_back({both, 2 * kPageWidthM});
    }
    return spreads;
}

std::vector<PathKey> SpreadPath(int count) {
    std::vector<PathKey> path;
    for (int i = 0; i < count; ++i) {
        PathKey a;
        a.time = 3.0 * i;
        a.page = i;
        a.distance = 0.45;
        a.tilt = 8;
        // The aim moves from 0.42 to 0.58 of the width and so crosses the fold at 0.5.
        a.aim = {0.42f, 0.5f};
        a.noise = 2;
        PathKey b = a;
        b.time = a.time + 2.95;
        b.aim = {0.58f, 0.5f};
        b.heading = 20;
        path.push_back(a);
        path.push_back(b);
    }
    return path;
}

// A second of something else (`between`: a page index, or -1 for the bare desk) seen from
// elsewhere, then a book page head-on, cut into view, for a second; again and again.
std::vector<PathKey> CutPath(int cuts, int bookPages, const std::function<int(int)>& between) {
    std::vector<PathKey> path;
    for (int i = 0; i < cuts; ++i) {
        // Cut 1 shows the other view from 2.0 to 2.99 s and the page from 3.0 to 3.99 s. The two
        // keys of a half differ only in time, which holds the view still. The 0.01 s between
        // halves is shorter than the 33 ms from picture to picture, so at most one picture can
        // fall in it.
        const double start = 2.0 * i;
        PathKey other{.time = start, .page = between(i), .distance = 0.42, .tilt = 25, .heading = 180 + 90.0 * i,
                      .aim = {0.35f, 0.6f}, .noise = 2};
        path.push_back(other);
        other.time = start + 0.99;
        path.push_back(other);
        // Steps of eleven bring a different page at each cut: 0, 11, 2, 13, 4, 15 in a 20-page
        // book. The tilt cycles through 0, 4 and 8 degrees, so the page stays close to head-on.
        PathKey page{.time = start + 1.0, .page = (i * 11) % bookPages, .distance = 0.33, .tilt = 4.0 * (i % 3),
                     .heading = 50.0 * i, .noise = 2};
        path.push_back(page);
        page.time = start + 1.99;
        path.push_back(page);
    }
    return path;
}

// `frames` counts camera pictures, not app frames. `missed` counts pages that went unreported
// while in view, but `wrong` counts app frames, so one page can add to it several times.
struct Latency {
    std::vector<double> frames, ms;
    int missed = 0, wrong = 0;
};

// From each book page's first picture in view to the first frame that reports it; pages from
// `bookPages` on in `pages` are none of the book's.
Latency Measure(const Played& played, const std::vector<VirtualPage>& pages, const std::vector<PathKey>& path,
                int bookPages) {
    // A second camera with the pages, path and options of the played one, asked what a given
    // picture really shows. If the options differed from those in Play, picture numbers would
    // stand for other views.
    lp::vision::VirtualCamera truth(pages, path, {.width = 640, .height = 480, .verticalFov = 60, .fps = kCameraFps, .seed = kSeed});
    std::string error;
    if (!truth.Open(&error)) Fail(error);
    Latency latency;
    // -1 stands for no book page in view: the desk, or a picture that is not in the book.
    int page = -1;
    int64_t firstInView = -1;
    double shownAt = 0;
    bool reported = false;
    for (const Frame& f : played.frames) {
        if (f.newPicture) {
            const lp::vision::VirtualFrameTruth t = truth.TruthAt(static_cast<int>(f.picture));
            const int inView = t.visible && t.page < bookPages ? t.page : -1;
            if (inView != page) {
                // The page that just left never got its report, so it is closed as missed before
                // the state is reset for the next one.
                if (page >= 0 && !reported) ++latency.missed;
                page = inView;
                // The first picture the tracker took of this page; a live run may have skipped an
                // earlier one, and that delay is not counted.
                firstInView = f.picture;
                shownAt = f.at;
                reported = false;
            }
        }
        // Frames without a new picture are still looked at here, because the answer of a search
        // can arrive on any Update.
        if (page < 0 || reported || f.pages == 0) continue;
        if (f.first != "page" + std::to_string(page + 1)) {
            // The page stays open after a wrong name, so a correct report later still yields a
            // latency.
            ++latency.wrong;
            continue;
        }
        reported = true;
        // Shown first in picture 90 and reported with picture 93 gives 3, however many Updates ran
        // meanwhile. A report on the very first picture gives 0.
        latency.frames.push_back(static_cast<double>(f.picture - firstInView));
        latency.ms.push_back(f.at - shownAt);
    }
    // No change of view follows the last page, so the loop cannot close it.
    if (page >= 0 && !reported) ++latency.missed;
    return latency;
}

// ---- the table ----

struct Row {
    std::string metric, live, lockstep, goal, verdict;
};

// `measured` is tested first, so a run without samples does not appear as a missed goal.
std::string Verdict(bool measured, bool met) { return !measured ? "not measured" : met ? "met" : "NOT MET"; }

void PrintTable(const std::vector<Row>& rows) {
    // Starting widths are the lengths of the headings "metric", "live", "lockstep" and "goal". The
    // verdict comes last and needs no padding.
    size_t w[4] = {6, 4, 8, 4};
    for (const Row& r : rows)
        for (size_t i = 0; i < 4; ++i) w[i] = std::max(w[i], std::array{&r.metric, &r.live, &r.lockstep, &r.goal}[i]->size());
    const auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                          const std::string& e) {
        // `%-*s` reads its width as an int, hence the casts from size_t.
        std::printf("%-*s  %-*s  %-*s  %-*s  %s\n", int(w[0]), a.c_str(), int(w[1]), b.c_str(), int(w[2]), c.c_str(), int(w[3]),
                    d.c_str(), e.c_str());
    };
    line("metric", "live", "lockstep", "goal", "");
    line(std::string(w[0], '-'), std::string(w[1], '-'), std::string(w[2], '-'), std::string(w[3], '-'), "-------");
    for (const Row& r : rows) line(r.metric, r.live, r.lockstep, r.goal, r.verdict);
}

void Usage() {
    std::printf("usage: bench_live_tracker [--quick]\n"
                "  The vision tracker in a live loop (app frame 60 Hz, virtual camera 30 fps, 640x480, one\n"
                "  OpenCV thread): the main thread's frame time following a page, with look-alike pages in\n"
                "  view, and multi-target; and frames from a page's first picture in view to its report.\n"
                "  Each live and in lockstep (every frame waiting for its picture and search).\n"
                "  --quick  a smaller run\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    // A returned value is the exit code to end with; no value means the run goes on.
    if (const std::optional<int> exit = lp::bench::ReadQuickFlag(argc, argv, "bench_live_tracker", Usage, quick)) return *exit;
    const Config config = quick ? QuickConfig() : Config{};
    // One OpenCV thread: the main thread keeps to one core, and so does the search beside it.
    cv::setNumThreads(1);
    const auto runStart = Clock::now();
    const auto progress = [&](const std::string& what) {
        // Progress goes to stderr, so stdout holds only the report and can be redirected alone.
        std::fprintf(stderr, "[%6.1f s] %s\n", Ms(Clock::now() - runStart) / 1000, what.c_str());
    };
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lumipage-bench-live-tracker";
    progress("making a " + std::to_string(config.bookPages) + "-page book and its tracker data");
    const Book book = MakeBook(config.bookPages, dir);
    std::vector<VirtualPage> bookPages;
    // Copying a cv::Mat shares its pixels, so this list costs little beside the book itself.
    for (const cv::Mat& image : book.images) bookPages.push_back({image, kPageWidthM});
    std::vector<VirtualPage> lookAlikes;
    for (const cv::Mat& image : lp::vision::GenerateLookAlikes(config.lookAlikes, kSeed, kPageWidth, kPageHeight))
        lookAlikes.push_back({image, kPageWidthM});
    const std::vector<VirtualPage> spreads = Spreads(book, config.spreads);

    struct Both {
        Played live, lockstep;
    };
    // Lockstep frames wait for every search: a few seconds of them tell their cost.
    const auto both = [&](const char* what, const std::vector<VirtualPage>& pages, const std::vector<PathKey>& path,
                          lp::ar::TrackingOption option, int64_t lockstepPictures) {
        progress(std::string(what) + ", live");
        Both b;
        b.live = Play(book, pages, path, option, false);
        // 0 means no lockstep run, -1 the whole path, and a positive number the picture to stop
        // at. The live run covers the whole path in all three cases.
        if (lockstepPictures == 0) return b;
        progress(std::string(what) + ", lockstep");
        b.lockstep = Play(book, pages, path, option, true, lockstepPictures);
        return b;
    };
    // Leaves out the frames before a page is found, which would not show what following costs.
    const auto following = [](const Frame& f) { return f.pages > 0; };
    const auto all = [](const Frame&) { return true; };
    // About 4 s of camera time at 30 fps.
    constexpr int64_t kLockstepPictures = 120;

    const auto followPath = FollowPath(config.followPasses, config.bookPages);
    const Both follow = both("following a page", bookPages, followPath, lp::ar::TrackingOption::Normal, kLockstepPictures);
    const auto lookAlikePath = LookAlikePath(config.lookAlikes);
    const Both alike = both("look-alike pages in view", lookAlikes, lookAlikePath, lp::ar::TrackingOption::Normal, kLockstepPictures);
    const Both multiOne = both("multi-target over one page", bookPages, followPath, lp::ar::TrackingOption::MultiTarget, 0);
    const auto spreadPath = SpreadPath(config.spreads);
    const Both multi = both("multi-target over spreads", spreads, spreadPath, lp::ar::TrackingOption::MultiTarget, kLockstepPictures);
    const auto deskCuts = CutPath(config.cuts, config.bookPages, [](int) { return -1; });
    // The whole path in lockstep too, since cutting it short would leave most cuts out of the
    // latency.
    const Both cuts = both("pages cut into view from the desk", bookPages, deskCuts, lp::ar::TrackingOption::Normal, -1);
    // Other pictures lying there (posters, pages of text) keep the search busy as a page comes.
    std::vector<VirtualPage> bookAndOthers = bookPages;
    for (const cv::Mat& image : lp::vision::GenerateDistractors(config.lookAlikes, kSeed, kPageWidth, kPageHeight))
        bookAndOthers.push_back({image, kPageWidthM});
    const int others = config.lookAlikes;
    // The other pictures sit behind the book's pages in the list: with 50 pages and 10 others, cut
    // 13 shows index 50 + 3 = 53. Measure relies on this order to tell them from book pages.
    const auto otherCuts = CutPath(config.cuts, config.bookPages, [&](int i) { return config.bookPages + i % others; });
    const Both busyCuts = both("pages cut into view from other pictures", bookAndOthers, otherCuts, lp::ar::TrackingOption::Normal, 0);
    progress("done");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);

    std::vector<Row> rows;
    const auto frameRow = [&](const std::string& metric, const Both& b, const std::function<bool(const Frame&)>& keep,
                              const std::string& goal, const std::function<bool(const std::vector<double>&)>& met) {
        const std::vector<double> live = FrameMs(b.live, keep);
        // Only the live times are judged; lockstep is there for comparison. `met` also runs on an
        // empty list, where Percentile's NAN makes it false and Verdict says "not measured".
        rows.push_back({metric, Times(live), Times(FrameMs(b.lockstep, keep)), goal, Verdict(!live.empty(), met(live))});
    };
    const auto searches = [](const Played& p) {
        return p.searchMs.empty() ? std::string("-")
                                  : Format("%zu, %.0f / %.0f", p.searchMs.size(), Median(p.searchMs), Percentile(p.searchMs, 0.95));
    };
    const auto reported = [](const Played& p) {
        int any = 0, frames = 0;
        for (const Frame& f : p.frames)
            if (f.newPicture) ++frames, any += f.pages > 0;
        return p.frames.empty() ? std::string("-") : Format("%d of %d frames", any, frames);
    };
    // The goal is written twice, as text for the table and as the test below it; keep the two in
    // step.
    frameRow("frame ms median / p95 / p99, following a page", follow, following, "median <= 8 ms",
             [](const auto& ms) { return Median(ms) <= 8; });
    // Judged over all frames with a new picture, since no report is expected here, and against one
    // 60 Hz frame, 16.7 ms.
    frameRow("frame ms median / p95 / p99, look-alike pages in view", alike, all, "p99 <= 16.7 ms",
             [](const auto& ms) { return Percentile(ms, 0.99) <= 16.7; });
    rows.push_back({"  searches beside it: count, ms median / p95", searches(alike.live), searches(alike.lockstep), "", ""});
    rows.push_back({"  a page reported (none is the book's)", reported(alike.live), reported(alike.lockstep), "", ""});
    frameRow("frame ms median / p95 / p99, multi-target following a page", multiOne, following, "median <= 8 ms",
             [](const auto& ms) { return Median(ms) <= 8; });
    rows.push_back({"  searches for more beside it: count, ms median / p95", searches(multiOne.live), "-", "", ""});
    frameRow("frame ms median / p95 / p99, multi-target following a spread", multi, following, "median <= 8 ms",
             [](const auto& ms) { return Median(ms) <= 8; });
    const auto shareOfBoth = [](const Played& p) {
        int any = 0, two = 0;
        // The share is of frames that report at least one page: 100 new pictures, 80 with a page
        // and 60 of those with two, give "60 of 80".
        for (const Frame& f : p.frames)
            if (f.newPicture && f.pages > 0) ++any, two += f.pages >= 2;
        return Format("%d of %d frames", two, any);
    };
    rows.push_back({"  both pages of the spread followed", shareOfBoth(multi.live), shareOfBoth(multi.lockstep), "", ""});

    // `v` is the list of `l` to summarise, in pictures or in ms; missed and wrong counts are
    // appended only when there are some.
    const auto latencyText = [](const Latency& l, const std::vector<double>& v, const char* unit) {
        std::string text = v.empty() ? "-" : Format("%.0f / %.0f %s", Median(v), Percentile(v, 0.95), unit);
        if (l.missed) text += Format(", %d missed", l.missed);
        if (l.wrong) text += Format(", %d wrong", l.wrong);
        return text;
    };
    const auto latencyRows = [&](const char* from, const Both& b, const std::vector<VirtualPage>& pages,
                                 const std::vector<PathKey>& path, bool goal) {
        const Latency live = Measure(b.live, pages, path, config.bookPages);
        // An empty lockstep run keeps an empty Latency, which prints as "-", and the second camera
        // need not be built.
        const Latency lockstep = b.lockstep.frames.empty() ? Latency{} : Measure(b.lockstep, pages, path, config.bookPages);
        // A good median is not enough: one missed page or one wrong name fails the goal.
        const bool met = !live.frames.empty() && Median(live.frames) <= 3 && live.missed == 0 && live.wrong == 0;
        rows.push_back({Format("latency, a page head-on cut in from %s (%d cuts): frames median / p95", from, config.cuts),
                        latencyText(live, live.frames, "frames"), latencyText(lockstep, lockstep.frames, "frames"),
                        goal ? "median <= 3 frames" : "", goal ? Verdict(!live.frames.empty(), met) : ""});
        rows.push_back({"  the same in ms, from the frame that first shows it", latencyText(live, live.ms, "ms"),
                        latencyText(lockstep, lockstep.ms, "ms"), "", ""});
        rows.push_back({"  searches meanwhile: count, ms median / p95", searches(b.live), searches(b.lockstep), "", ""});
    };
    latencyRows("the desk", cuts, bookPages, deskCuts, true);
    // Shown without a goal, so its verdict column stays blank.
    latencyRows("other pictures", busyCuts, bookAndOthers, otherCuts, false);

    std::printf("\nLive tracker: a %d-page book, 640x480 at %.0f fps, the app's frame at %.0f Hz, one OpenCV thread.\n"
                "Frame ms: the main thread's Update in frames that took a new picture. Lockstep: each frame waits for\n"
                "its picture and its search, as fixed-frame-time runs do (and every frame did before); its first\n"
                "%lld pictures, but for the latency.\n\n",
                config.bookPages, kCameraFps, kAppHz, static_cast<long long>(kLockstepPictures));
    PrintTable(rows);
    std::printf("\nwhole run %.0f s\n", Ms(Clock::now() - runStart) / 1000);
    return 0;
}

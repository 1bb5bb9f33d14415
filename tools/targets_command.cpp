/*
 * Carries out the commands that build a book of page targets, rate pictures, list a database, draw
 * sample pages and find pages in images. Each checks its input, leaves the picture work to the
 * vision library, and prints results on `out` and complaints on `err`. They return 0, or 2 when
 * something was refused or failed; rating and detecting still go on to the remaining images after
 * one that cannot be read. Build, rate and sample share a progress bar, which has to be cleared
 * through Message or Line before other text is printed.
 */
#include "tools/targets_command.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "platform/ar/vision/picture_twins.h"
#include "platform/ar/vision/target_tools.h"
#include "tools/status_line.h"
#include "tools/terminal_line.h"

namespace lp::tools {

namespace {

// Pages below this many stars are too plain to be found reliably.
constexpr float kMinimumStars = 1.0f;

// For use after a read has failed: the reason is looked up from the path here, so the caller need
// only know that there was a failure.
void CannotRead(const std::filesystem::path& path, std::ostream& err) {
    err << path.string() << ": cannot read the image: " << vision::PictureProblem(path) << "\n";
}

// "[#######-------]  4/10 page4.png" on a terminal's line of its own, rewritten as it goes and
// cleared before any message; nothing at all when standard error is no terminal.
class Progress {
public:
    // The stream itself is compared with std::cerr, so a caller that passes another stream, such
    // as a string stream, gets no bar even when standard error is a terminal.
    explicit Progress(std::ostream& err) : err_(err), line_(err, &err == &std::cerr && StandardErrorIsTerminal()) {}
    void operator()(size_t done, size_t total, const std::string& label) {
        if (!line_.terminal()) return;
        constexpr int kWidth = 30;
        // 4 of 10 gives 30 * 4 / 10 = 12 marks and 18 dashes. A total of 0 shows a full bar
        // instead of dividing by zero. `done` must not exceed `total`, or the count of dashes
        // would go below zero.
        const int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
        std::ostringstream bar;
        bar << "[" << std::string(filled, '#') << std::string(kWidth - filled, '-') << "] " << std::setw(4) << done << "/"
            << total << " " << label;
        line_.Show(bar.str());
    }
    // Where a message goes: the bar is off its line first.
    std::ostream& Message() {
        line_.Clear();
        return err_;
    }
    // Before a line on standard output, which shares the terminal.
    std::ostream& Line(std::ostream& out) {
        line_.Clear();
        return out;
    }

private:
    std::ostream& err_;
    StatusLine line_;
};

std::string Stars(float stars) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << stars << " / 5";
    return text.str();
}

}  // namespace

int BuildTargets(const BuildTargetsOptions& options, std::ostream& out, std::ostream& err) {
    // The name becomes the file name of the .xml and .dat in the output folder, so a separator in
    // it would point to another folder.
    if (options.name.empty() || options.name.find_first_of("/\\") != std::string::npos) {
        err << "targets build: --name must be a plain name, got \"" << options.name << "\"\n";
        return 2;
    }
    // Written as !(x > 0) so that NaN is refused as well as 0 and negative widths. The upper limit
    // is 10000 mm, which is 10 m.
    if (!(options.widthMm > 0) || options.widthMm > 10000) {
        err << "targets build: --width-mm must be a width in millimetres, more than 0\n";
        return 2;
    }
    // Names first: a book that could not be written is not made.
    std::vector<vision::BookTargetsBuilder::PageImage> pages;
    std::set<std::string> names;
    bool ok = true;
    // The same picture twice is one page the book could never tell apart from itself.
    for (const vision::PictureTwins& twins : vision::FindPictureTwins(options.pages)) {
        const std::string pair = options.pages[twins.first].string() + " and " + options.pages[twins.second].string();
        // Identical pictures stop the build, near ones only warn. The loops run on after a fault,
        // so a single run names every clash of pictures and of names before anything is made.
        if (twins.identical) {
            err << "targets build: " << pair << " are the same picture; a book cannot tell them apart\n";
            ok = false;
        } else {
            err << "targets build: warning: " << pair << " are nearly the same picture; they will be mistaken for each other\n";
        }
    }
    for (const std::filesystem::path& page : options.pages) {
        // The name is the file name without folder or extension, so a/page1.png and b/page1.jpg
        // clash as "page1".
        pages.push_back({page, page.stem().string()});
        if (!names.insert(pages.back().name).second) {
            err << "targets build: two pages are named \"" << pages.back().name << "\" (page names come from file names)\n";
            ok = false;
        }
    }
    if (!ok) {
        err << "targets build: nothing written\n";
        return 2;
    }

    // The pages are made on every core, finishing in any order; each is reported in page order.
    vision::BookTargetsBuilder book(options.name);
    // One slot for each page, empty until that page is finished. The full size is set up front so
    // a result can go in by its index, whatever the order of finishing.
    std::vector<std::optional<vision::BookTargetsBuilder::Page>> made(pages.size());
    size_t reported = 0;
    Progress progress(err);
    // Prints the outcome of page i, whose slot must be filled. A page that was not added clears
    // `ok`, but the other pages are still made and reported, so one run names all the bad ones.
    const auto report = [&](size_t i) {
        const vision::BookTargetsBuilder::Page& page = *made[i];
        const std::filesystem::path& image = pages[i].image;
        if (!page.added) {
            ok = false;
            std::ostream& message = progress.Message();
            // The causes are tried from the most basic up: an unreadable file has no rating to
            // show, and a stated problem explains more than the star count, which is left for
            // last.
            if (!page.read) CannotRead(image, message);
            else if (!page.problem.empty()) message << image.string() << ": " << page.problem << "\n";
            else
                message << image.string() << ": too few features to be recognised (" << Stars(page.rating.stars) << ", "
                        << page.rating.keypoints << " keypoints); add detail or contrast\n";
            return;
        }
        progress.Line(out) << "  " << std::left << std::setw(24) << pages[i].name << " " << Stars(page.rating.stars) << "  "
                           << page.features << " features made\n";
    };
    progress(0, pages.size(), "");
    // Millimetres become metres here: 210 becomes 0.21. The callback changes `made`, `reported`
    // and the bar without a lock, so it relies on AddPages calling it for one page at a time.
    book.AddPages(pages, static_cast<float>(options.widthMm / 1000.0), kMinimumStars,
                  [&](size_t finished, size_t index, const vision::BookTargetsBuilder::Page& page) {
                      // If pages finish in the order 2, 0, 1, page 2 waits in its slot, page 0 is
                      // reported at once, and the arrival of page 1 releases both 1 and 2.
                      made[index] = page;
                      while (reported < made.size() && made[reported]) report(reported++);
                      progress(finished, pages.size(), finished == pages.size() ? "pages made" : pages[index].image.filename().string());
                  });
    // Called only to clear the bar; the stream it returns is not needed.
    progress.Message();
    // The count is tested too because an empty list of pages leaves `ok` true. It also keeps the
    // average in the closing message from dividing by zero.
    if (!ok || book.pageCount() == 0) {
        err << "targets build: nothing written\n";
        return 2;
    }
    // Progress notes go to `err`, flushed one by one, so `out` carries only results.
    const auto step = [&](const std::string& what) { progress.Message() << what << "\n" << std::flush; };
    if (const std::string problem = book.Write(options.outDir, step); !problem.empty()) {
        err << problem << "\n";
        return 2;
    }
    out << "wrote " << (options.outDir / (options.name + ".xml")).string() << " and " << options.name
        << ".dat: " << book.pageCount() << " targets, " << book.featureCount() / book.pageCount()
        << " features a page kept on average (at most " << vision::BookTargetsBuilder::featureBudget() << ")\n";
    return 0;
}

namespace {

// Takes a fraction and rounds to whole percent: 0.256 gives "26%".
std::string Percent(double fraction) { return std::to_string(static_cast<int>(std::lround(100 * fraction))) + "%"; }

std::string Area(const vision::LookAlikePages::Area& a) {
    return "across " + Percent(a.left) + "-" + Percent(a.right) + ", down " + Percent(a.top) + "-" + Percent(a.bottom);
}

void PrintRating(const vision::RatedPageFile& file, std::ostream& out, std::ostream& err) {
    const vision::PageRating& r = file.rating;
    out << file.file.string() << ": " << Stars(r.stars) << ", found in " << r.found << " of " << r.views << " views";
    if (r.farthestM > 0)
        out << ", up to " << std::lround(r.farthestM * 100) << " cm away and tilted " << std::lround(r.steepestDeg) << " deg";
    // The same limit that the build hands to AddPages, so a rating judges a page by the build's
    // own measure.
    if (r.stars < kMinimumStars) out << " - will not be recognised";
    out << "\n";
    if (r.farthestM > 0)
        out << "  printed width needed: " << std::lround(r.widthAt30cmMm) << " mm to be found from 30 cm, "
            << std::lround(r.widthAt50cmMm) << " mm from 50 cm\n";
    else
        out << "  not found head-on at any distance: no printed size will do\n";
    if (!r.failedViews.empty()) {
        out << "  missed:";
        for (size_t i = 0; i < r.failedViews.size(); ++i) out << (i ? ", " : " ") << r.failedViews[i];
        out << "\n";
    }
    if (r.repeats)
        out << "  warning: repeated pattern - " << Percent(r.repeatShare) << " of its features look like others "
            << Percent(r.repeatShiftX) << " across and " << Percent(r.repeatShiftY)
            << " down; a pattern that fills the page leaves where it lies ambiguous\n";
    // Warns when more than half the features are shared: 101 of 200 does, 100 of 200 does not. A
    // page without features is passed over.
    if (r.features && r.sharedFeatures * 2 > r.features)
        out << "  warning: " << r.sharedFeatures << " of its " << r.features
            << " features are on other pages too, and those tell no page apart\n";
    if (r.lowContrast) out << "  warning: low contrast - " << r.contrast << " of 255 grey levels between dark and bright\n";
    // A rating picture that cannot be written is only mentioned on `err`; the exit code stays as
    // it was.
    if (file.pictureWritten) out << "  picture: " << file.picture.string() << "\n";
    else err << file.picture.string() << ": cannot write the rating picture\n";
}

}  // namespace

int RateTargets(const RateTargetsOptions& options, std::ostream& out, std::ostream& err) {
    if (!(options.widthMm > 0) || options.widthMm > 10000) {
        err << "targets rate: --width-mm must be a width in millimetres, more than 0\n";
        return 2;
    }
    vision::PageTrialOptions trial;
    trial.widthM = options.widthMm / 1000;
    Progress progress(err);
    const vision::RatedBook book = vision::RatePageFiles(options.images, options.pictureDir, trial, [&](size_t i, const std::string&) {
        progress(i, options.images.size(), options.images[i].filename().string());
    });
    progress.Message();
    int code = 0;
    for (const vision::RatedPageFile& file : book.files) {
        // A file with a problem has no rating to print. It sets the exit code to 2 for the whole
        // run while the remaining files are still printed.
        if (!file.problem.empty()) {
            err << file.file.string() << ": cannot read the image: " << file.problem << "\n";
            code = 2;
            continue;
        }
        PrintRating(file, out, err);
    }
    for (const vision::PictureTwins& twins : vision::FindPictureTwins(options.images))
        out << "warning: " << options.images[twins.first].string() << " and " << options.images[twins.second].string()
            << (twins.identical ? " are the same picture" : " are nearly the same picture") << "; the tracker cannot tell them apart\n";
    for (const vision::LookAlikePages& pair : book.lookAlikes) {
        // The pair holds indexes into book.files, and its order matters: the first page is the one
        // mistaken for the second.
        const vision::RatedPageFile &a = book.files[pair.first], &b = book.files[pair.second];
        out << "warning: " << a.file.string() << " and " << b.file.string() << " look alike: the tracker takes "
            << a.rating.name << " for " << b.rating.name << " when " << a.rating.name << " is not in the book; they agree at " << a.rating.name << " " << Area(pair.inFirst) << ", " << b.rating.name << " "
            << Area(pair.inSecond) << "\n";
    }
    return code;
}

int InspectTargets(const std::filesystem::path& xml, std::ostream& out, std::ostream& err) {
    std::string problem;
    const std::optional<vision::DatabaseSummary> db = vision::SummariseDatabase(xml, &problem);
    if (!db) {
        err << problem << "\n";
        return 2;
    }
    out << "database \"" << db->name << "\": " << db->targets.size() << " targets\n";
    // std::left stays set on the stream, so std::right is put back before the numbers on every
    // row. Sizes are held in metres: 0.21 prints as 210.0 mm.
    for (const vision::TargetSummary& t : db->targets)
        out << "  " << std::left << std::setw(24) << t.name << std::right << std::fixed << std::setprecision(1) << std::setw(7)
            << t.widthM * 1000 << " x " << std::setw(6) << t.heightM * 1000 << " mm  " << t.imageWidth << "x" << t.imageHeight
            << " px  " << t.features << " features (" << t.sharedFeatures << " shared with other pages)\n";
    return 0;
}

int SampleBook(int count, uint32_t seed, int width, const std::filesystem::path& outDir, std::ostream& out, std::ostream& err) {
    if (count < 1 || count > 2000 || width < 200 || width > 4000) {
        err << "targets sample: --pages must be 1..2000 and --width 200..4000\n";
        return 2;
    }
    std::error_code ec;
    // `ec` keeps this call from throwing. A folder that could not be made shows up when the first
    // page fails to be written.
    std::filesystem::create_directories(outDir, ec);
    // The height is the width times the square root of 2, rounded: 1000 gives 1414.
    const int height = static_cast<int>(std::lround(width * std::sqrt(2.0)));  // A4's aspect
    Progress progress(err);
    // File names count from 1 and the page index from 0, so index 0 is page1.png. The first
    // failure ends the run, and the pages written before it stay in the folder.
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path file = outDir / ("page" + std::to_string(i + 1) + ".png");
        progress(static_cast<size_t>(i), static_cast<size_t>(count), file.filename().string());
        if (!vision::WriteBookPage(file, seed, width, height, i)) {
            progress.Message() << file.string() << ": cannot write the page\n";
            return 2;
        }
    }
    progress.Message();
    out << "wrote " << count << " pages (" << width << "x" << height << ") into " << outDir.string() << "\n";
    return 0;
}

int DetectTargets(const std::filesystem::path& xml, const std::vector<std::filesystem::path>& images, bool json,
                  std::ostream& out, std::ostream& err) {
    vision::PageFinder finder;
    // The database is loaded once and serves all the images; without it none is tried.
    if (std::string problem; !finder.Load(xml, &problem)) {
        err << problem << "\n";
        return 2;
    }
    int code = 0;
    for (const std::filesystem::path& path : images) {
        const std::optional<vision::PageFinder::Result> result = finder.Find(path);
        // An unreadable image gets a line on `err` and none on `out`, also in JSON mode. An image
        // in which no page is found is an ordinary result and leaves the exit code alone.
        if (!result) {
            CannotRead(path, err);
            code = 2;
            continue;
        }
        const std::optional<vision::PageFinder::Sighting>& found = result->found;
        const double ms = result->ms;
        if (json) {
            // The keys are there whether or not a page was found: without one, `target` stays null
            // and `corners` an empty array. The ordered type prints them in the order given here.
            nlohmann::ordered_json line = {{"image", path.string()}, {"target", nullptr}, {"corners", nlohmann::ordered_json::array()}, {"ms", ms}};
            if (found) {
                line["target"] = found->target;
                for (const Vector2& c : found->corners) line["corners"].push_back({c.x, c.y});
            }
            // dump() without an indent keeps each object on one line, so the output can be read
            // line by line.
            out << line.dump() << "\n";
            continue;
        }
        out << path.string() << ": ";
        if (!found) {
            out << "no page found";
        } else {
            out << found->target << " at";
            for (const Vector2& c : found->corners) out << " (" << std::fixed << std::setprecision(1) << c.x << ", " << c.y << ")";
        }
        out << "  [" << std::fixed << std::setprecision(1) << ms << " ms]\n";
    }
    return code;
}

}  // namespace lp::tools

#include "tools/targets_command.h"

#include <cmath>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "platform/ar/vision/target_tools.h"

namespace lp::tools {

namespace {

// Pages below this many stars are too plain to be found reliably.
constexpr float kMinimumStars = 1.0f;

void CannotRead(const std::filesystem::path& path, std::ostream& err) {
    err << path.string() << ": cannot read the image (missing, or not a PNG/JPEG picture)\n";
}

// "[#######-------]  4/10 page4.png" on one line, rewritten as it goes.
void Progress(std::ostream& err, size_t done, size_t total, const std::string& label) {
    constexpr int kWidth = 30;
    const int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
    err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '-') << "] " << std::setw(4) << done << "/"
        << total << " " << label << "\033[K" << std::flush;
    if (done == total) err << "\n";
}

std::string Stars(float stars) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << stars << " / 5";
    return text.str();
}

}  // namespace

int BuildTargets(const BuildTargetsOptions& options, std::ostream& out, std::ostream& err) {
    if (options.name.empty() || options.name.find_first_of("/\\") != std::string::npos) {
        err << "targets build: --name must be a plain name, got \"" << options.name << "\"\n";
        return 2;
    }
    if (!(options.widthMm > 0) || options.widthMm > 10000) {
        err << "targets build: --width-mm must be a width in millimetres, more than 0\n";
        return 2;
    }
    // Names first: a book that could not be written is not made.
    std::vector<vision::BookTargetsBuilder::PageImage> pages;
    std::set<std::string> names;
    bool ok = true;
    for (const std::filesystem::path& page : options.pages) {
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
    std::vector<std::optional<vision::BookTargetsBuilder::Page>> made(pages.size());
    size_t reported = 0;
    const auto report = [&](size_t i) {
        const vision::BookTargetsBuilder::Page& page = *made[i];
        const std::filesystem::path& image = pages[i].image;
        if (!page.added) {
            err << "\r\033[K";  // over the progress bar
            ok = false;
            if (!page.read) CannotRead(image, err);
            else if (!page.problem.empty()) err << image.string() << ": " << page.problem << "\n";
            else
                err << image.string() << ": too few features to be recognised (" << Stars(page.rating.stars) << ", "
                    << page.rating.keypoints << " keypoints); add detail or contrast\n";
            return;
        }
        out << "  " << std::left << std::setw(24) << pages[i].name << " " << Stars(page.rating.stars) << "  " << page.features
            << " features made\n";
    };
    Progress(err, 0, pages.size(), "");
    book.AddPages(pages, static_cast<float>(options.widthMm / 1000.0), kMinimumStars,
                  [&](size_t finished, size_t index, const vision::BookTargetsBuilder::Page& page) {
                      made[index] = page;
                      while (reported < made.size() && made[reported]) report(reported++);
                      Progress(err, finished, pages.size(), finished == pages.size() ? "pages made" : pages[index].image.filename().string());
                  });
    if (!ok || book.pageCount() == 0) {
        err << "targets build: nothing written\n";
        return 2;
    }
    const auto step = [&](const std::string& what) { err << what << "\n" << std::flush; };
    if (const std::string problem = book.Write(options.outDir, step); !problem.empty()) {
        err << problem << "\n";
        return 2;
    }
    out << "wrote " << (options.outDir / (options.name + ".xml")).string() << " and " << options.name
        << ".dat: " << book.pageCount() << " targets, " << book.featureCount() / book.pageCount()
        << " features a page kept on average (at most " << vision::BookTargetsBuilder::featureBudget() << ")\n";
    return 0;
}

int RateTargets(const std::vector<std::filesystem::path>& images, const std::filesystem::path& pictureDir, std::ostream& out,
                std::ostream& err) {
    int code = 0;
    for (const std::filesystem::path& path : images) {
        const std::filesystem::path folder = pictureDir.empty() ? path.parent_path() : pictureDir;
        const std::filesystem::path picture = folder / (path.stem().string() + ".keypoints.png");
        const auto rated = vision::RateImageFile(path, picture);
        if (!rated) {
            CannotRead(path, err);
            code = 2;
            continue;
        }
        const vision::ImageRating& rating = rated->rating;
        const bool written = rated->pictureWritten;
        out << path.string() << ": " << Stars(rating.stars) << " (" << rating.keypoints << " keypoints)";
        if (rating.stars < kMinimumStars) out << " — too plain to be recognised";
        out << "\n";
        if (written) out << "  keypoints drawn in " << picture.string() << "\n";
        else err << picture.string() << ": cannot write the keypoint picture\n";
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
    std::filesystem::create_directories(outDir, ec);
    const int height = static_cast<int>(std::lround(width * std::sqrt(2.0)));  // A4's aspect
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path file = outDir / ("page" + std::to_string(i + 1) + ".png");
        Progress(err, static_cast<size_t>(i), static_cast<size_t>(count), file.filename().string());
        if (!vision::WriteBookPage(file, seed, width, height, i)) {
            err << "\n" << file.string() << ": cannot write the page\n";
            return 2;
        }
    }
    Progress(err, static_cast<size_t>(count), static_cast<size_t>(count), "done");
    out << "wrote " << count << " pages (" << width << "x" << height << ") into " << outDir.string() << "\n";
    return 0;
}

int DetectTargets(const std::filesystem::path& xml, const std::vector<std::filesystem::path>& images, bool json,
                  std::ostream& out, std::ostream& err) {
    vision::PageFinder finder;
    if (std::string problem; !finder.Load(xml, &problem)) {
        err << problem << "\n";
        return 2;
    }
    int code = 0;
    for (const std::filesystem::path& path : images) {
        const std::optional<vision::PageFinder::Result> result = finder.Find(path);
        if (!result) {
            CannotRead(path, err);
            code = 2;
            continue;
        }
        const std::optional<vision::PageFinder::Sighting>& found = result->found;
        const double ms = result->ms;
        if (json) {
            nlohmann::ordered_json line = {{"image", path.string()}, {"target", nullptr}, {"corners", nlohmann::ordered_json::array()}, {"ms", ms}};
            if (found) {
                line["target"] = found->target;
                for (const Vector2& c : found->corners) line["corners"].push_back({c.x, c.y});
            }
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

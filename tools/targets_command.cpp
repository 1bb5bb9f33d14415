#include "tools/targets_command.h"

#include <cmath>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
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
    vision::BookTargetsBuilder book(options.name);
    std::vector<std::string> names;
    bool ok = true;
    for (size_t i = 0; i < options.pages.size(); ++i) {
        const std::filesystem::path& page = options.pages[i];
        Progress(err, i, options.pages.size(), page.filename().string());
        const auto rated = book.Add(page, page.stem().string(), static_cast<float>(options.widthMm / 1000.0), kMinimumStars);
        if (!rated) {
            CannotRead(page, err);
            ok = false;
            continue;
        }
        const vision::ImageRating& rating = rated->rating;
        if (!rated->added) {
            err << page.string() << ": too few features to be recognised (" << Stars(rating.stars) << ", " << rating.keypoints
                << " keypoints); add detail or contrast\n";
            ok = false;
            continue;
        }
        names.push_back(page.stem().string());
        out << "  " << std::left << std::setw(24) << page.stem().string() << " " << Stars(rating.stars) << "  "
            << rated->features << " features\n";
    }
    Progress(err, options.pages.size(), options.pages.size(), "done");
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (names[i] == names[j]) {
                err << "targets build: two pages are named \"" << names[i] << "\" (page names come from file names)\n";
                ok = false;
            }
    if (!ok || names.empty()) {
        err << "targets build: nothing written\n";
        return 2;
    }
    if (const std::string problem = book.Write(options.outDir); !problem.empty()) {
        err << problem << "\n";
        return 2;
    }
    out << "wrote " << (options.outDir / (options.name + ".xml")).string() << " and " << options.name
        << ".dat: " << book.pageCount() << " targets\n";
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

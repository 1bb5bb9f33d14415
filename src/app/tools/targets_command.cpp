/*
 * Turns page pictures into a target database and checks the outcome, with commands to build, rate,
 * inspect, generate sample pages and detect. Each command keeps no state between calls, writes
 * results to one stream and progress or errors to the other, and returns 0 on success or 2 on
 * failure. Building rates each picture, collects the targets, marks the features pages share and
 * only then writes. Detection reads such a database back and runs the detector over each picture
 * in turn.
 */
#include "app/tools/targets_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <ostream>
#include <sstream>

#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"

namespace lp::tools {

namespace {

// Pages below this many stars are too plain to be found reliably.
constexpr float kMinimumStars = 1.0f;

// Returns an empty image after reporting the failure, since imread does not throw for a missing
// file; callers test empty() and go on to the next picture. IMREAD_COLOR yields three BGR channels
// even for a grey file, which the grey conversion in DetectTargets relies on.
cv::Mat ReadImage(const std::filesystem::path& path, std::ostream& err) {
    cv::Mat image = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (image.empty()) err << path.string() << ": cannot read the image (missing, or not a PNG/JPEG picture)\n";
    return image;
}

// "[#######-------]  4/10 page4.png" on one line, rewritten as it goes.
void Progress(std::ostream& err, size_t done, size_t total, const std::string& label) {
    // Multiplying before dividing keeps the integer result useful: 4 of 10 gives 30 * 4 / 10 = 12
    // marks. A total of zero shows a full bar instead of dividing by zero. done must not exceed
    // total, or the count of dashes turns negative.
    constexpr int kWidth = 30;
    const int filled = total ? static_cast<int>(kWidth * done / total) : kWidth;
    // The carriage return goes back to the start of the line, and the closing escape erases what a
    // longer earlier label left behind.
    err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '-') << "] " << std::setw(4) << done << "/"
        << total << " " << label << "\033[K" << std::flush;
    // Only the last call ends the line, so later output starts on a fresh one.
    if (done == total) err << "\n";
}

// Formats 3.14 as "3.1 / 5"; a stream of its own keeps the fixed format and precision from
// sticking to the caller's.
std::string Stars(float stars) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << stars << " / 5";
    return text.str();
}

}  // namespace

// One bad page is enough to prevent writing, but the loop still visits the rest, so a single run
// reports all pages that need attention.
int BuildTargets(const BuildTargetsOptions& options, std::ostream& out, std::ostream& err) {
    // The name becomes the file name of the .xml and .dat, so path separators are refused.
    if (options.name.empty() || options.name.find_first_of("/\\") != std::string::npos) {
        err << "targets build: --name must be a plain name, got \"" << options.name << "\"\n";
        return 2;
    }
    // The negated comparison also rejects NaN, which a plain "<= 0" would let through. Exactly
    // 10000 is still accepted.
    if (!(options.widthMm > 0) || options.widthMm > 10000) {
        err << "targets build: --width-mm must be a width in millimetres, more than 0\n";
        return 2;
    }
    vision::TargetDatabase db;
    db.name = options.name;
    bool ok = true;
    for (size_t i = 0; i < options.pages.size(); ++i) {
        const std::filesystem::path& page = options.pages[i];
        Progress(err, i, options.pages.size(), page.filename().string());
        const cv::Mat image = ReadImage(page, err);
        if (image.empty()) {
            ok = false;
            continue;
        }
        const vision::FeatureRating rating = vision::RateImage(image);
        if (rating.stars < kMinimumStars) {
            err << page.string() << ": too few features to be recognised (" << Stars(rating.stars) << ", " << rating.keypoints
                << " keypoints); add detail or contrast\n";
            ok = false;
            continue;
        }
        // The target is named by the file name without its extension, and the width goes from
        // millimetres to metres: 210 becomes 0.21. The same width applies to every page.
        db.targets.push_back(vision::BuildTarget(image, page.stem().string(), static_cast<float>(options.widthMm / 1000.0)));
        out << "  " << std::left << std::setw(24) << page.stem().string() << " " << Stars(rating.stars) << "  "
            << db.targets.back().keypoints.size() << " features\n";
    }
    Progress(err, options.pages.size(), options.pages.size(), "done");
    // Compares each pair once. Names clash when files differ only by folder or extension, as
    // a/page1.png and b/page1.jpg do; three equal names give three messages.
    for (size_t i = 0; i < db.targets.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (db.targets[i].name == db.targets[j].name) {
                err << "targets build: two pages are named \"" << db.targets[i].name << "\" (page names come from file names)\n";
                ok = false;
            }
    if (!ok || db.targets.empty()) {
        err << "targets build: nothing written\n";
        return 2;
    }
    // Sharing is a relation between pages, so this waits for the full set. It precedes the write
    // because InspectTargets counts the marks just as it reads them.
    vision::MarkSharedFeatures(db);
    try {
        vision::WriteDatabase(db, options.outDir);
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 2;
    }
    out << "wrote " << (options.outDir / (db.name + ".xml")).string() << " and " << db.name << ".dat: " << db.targets.size()
        << " targets\n";
    return 0;
}

// Returns 2 if any picture could not be read; a low rating or an unwritten keypoint picture is
// reported without changing the code.
int RateTargets(const std::vector<std::filesystem::path>& images, const std::filesystem::path& pictureDir, std::ostream& out,
                std::ostream& err) {
    int code = 0;
    for (const std::filesystem::path& path : images) {
        const cv::Mat image = ReadImage(path, err);
        if (image.empty()) {
            code = 2;
            continue;
        }
        const vision::FeatureRating rating = vision::RateImage(image);
        // Without a picture folder the drawing lands beside its source: scans/p1.jpg gives
        // scans/p1.keypoints.png.
        const std::filesystem::path folder = pictureDir.empty() ? path.parent_path() : pictureDir;
        const std::filesystem::path picture = folder / (path.stem().string() + ".keypoints.png");
        std::error_code ec;
        // A bare file name has an empty parent path, so there is nothing to create. The error code
        // overload does not throw for a folder that cannot be made; the failure then shows when
        // imwrite returns false.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        const bool written = cv::imwrite(picture.string(), rating.picture);
        out << path.string() << ": " << Stars(rating.stars) << " (" << rating.keypoints << " keypoints)";
        if (rating.stars < kMinimumStars) out << " — too plain to be recognised";
        out << "\n";
        if (written) out << "  keypoints drawn in " << picture.string() << "\n";
        else err << picture.string() << ": cannot write the keypoint picture\n";
    }
    return code;
}

int InspectTargets(const std::filesystem::path& xml, std::ostream& out, std::ostream& err) {
    vision::TargetDatabase db;
    try {
        db = vision::ReadDatabase(xml);
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 2;
    }
    out << "database \"" << db.name << "\": " << db.targets.size() << " targets\n";
    // Alignment flags stay set on a stream, so each row switches to left for the name and back to
    // right for the numbers. Sizes are held in metres and shown in millimetres.
    for (const vision::TargetRecord& t : db.targets)
        out << "  " << std::left << std::setw(24) << t.name << std::right << std::fixed << std::setprecision(1) << std::setw(7)
            << t.widthM * 1000 << " x " << std::setw(6) << t.heightM * 1000 << " mm  " << t.imageWidth << "x" << t.imageHeight
            << " px  " << t.keypoints.size() << " features ("
            << std::count_if(t.keypoints.begin(), t.keypoints.end(), vision::IsShared) << " shared with other pages)\n";
    return 0;
}

int SampleBook(int count, uint32_t seed, int width, const std::filesystem::path& outDir, std::ostream& out, std::ostream& err) {
    if (count < 1 || count > 2000 || width < 200 || width > 4000) {
        err << "targets sample: --pages must be 1..2000 and --width 200..4000\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    // A width of 1000 gives 1414 rows.
    const int height = static_cast<int>(std::lround(width * std::sqrt(2.0)));  // A4's aspect
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path file = outDir / ("page" + std::to_string(i + 1) + ".png");
        Progress(err, static_cast<size_t>(i), static_cast<size_t>(count), file.filename().string());
        // Asks for one page at a time by its index, so a long book is never held in memory whole.
        // The index counts from 0, the file names from 1.
        const std::vector<cv::Mat> page = vision::GenerateBookPages(1, seed, width, height, i);
        if (!cv::imwrite(file.string(), page[0])) {
            // The leading newline steps off the unfinished progress line. Pages written before the
            // failure stay on disk.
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
    vision::Detector detector;
    try {
        vision::TargetDatabase db = vision::ReadDatabase(xml);
        vision::MarkSharedFeatures(db);
        detector.Add(db);
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 2;
    }
    int code = 0;
    for (const std::filesystem::path& path : images) {
        const cv::Mat image = ReadImage(path, err);
        if (image.empty()) {
            code = 2;
            continue;
        }
        cv::Mat gray;
        cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
        // The time covers detection alone, not loading or the grey conversion.
        const auto start = std::chrono::steady_clock::now();
        const std::optional<vision::Detection> found = detector.Detect(gray);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (json) {
            // Each line has the same keys in the same order: with no page found, target stays null
            // and corners stays an empty array. An unreadable picture gets no line here, only its
            // error message.
            nlohmann::ordered_json line = {{"image", path.string()}, {"target", nullptr}, {"corners", nlohmann::ordered_json::array()}, {"ms", ms}};
            if (found) {
                line["target"] = detector.target(found->target).name;
                for (const cv::Point2f& c : found->corners) line["corners"].push_back({c.x, c.y});
            }
            out << line.dump() << "\n";
            continue;
        }
        out << path.string() << ": ";
        if (!found) {
            out << "no page found";
        } else {
            out << detector.target(found->target).name << " at";
            for (const cv::Point2f& c : found->corners) out << " (" << std::fixed << std::setprecision(1) << c.x << ", " << c.y << ")";
        }
        out << "  [" << std::fixed << std::setprecision(1) << ms << " ms]\n";
    }
    return code;
}

}  // namespace lp::tools

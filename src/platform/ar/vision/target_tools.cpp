#include "platform/ar/vision/target_tools.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/picture_file.h"
#include "platform/ar/vision/page_trial.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"

namespace lp::vision {

namespace {

cv::Mat ReadColourImage(const std::filesystem::path& path) { return ReadPictureFile(path, nullptr); }

ImageRating Plain(const FeatureRating& rating) { return {rating.stars, rating.keypoints}; }

}  // namespace

std::string PictureProblem(const std::filesystem::path& image) {
    std::string problem;
    ReadPictureFile(image, &problem);
    return problem;
}

RatedBook RatePageFiles(const std::vector<std::filesystem::path>& images, const std::filesystem::path& pictureDir,
                        const PageTrialOptions& options, const std::function<void(size_t, const std::string&)>& progress) {
    RatedBook book;
    std::vector<TrialPage> pages;
    std::vector<size_t> fileOf;  // per page tried
    for (const std::filesystem::path& image : images) {
        RatedPageFile& file = book.files.emplace_back();
        file.file = image;
        cv::Mat picture = ReadPictureFile(image, &file.problem);
        if (picture.empty()) continue;
        fileOf.push_back(book.files.size() - 1);
        pages.push_back({image.stem().string(), std::move(picture)});
    }
    if (pages.empty()) return book;
    const BookTrial trial = TryPages(pages, options, [&](size_t page, const std::string& name) {
        if (progress) progress(fileOf[page], name);
    });
    std::error_code ec;
    std::filesystem::create_directories(pictureDir, ec);
    std::vector<std::string> taken;
    for (size_t p = 0; p < pages.size(); ++p) {
        RatedPageFile& file = book.files[fileOf[p]];
        file.rating = trial.pages[p];
        // Pages from different folders may share a name; each keeps a picture of its own.
        std::string name = pages[p].name;
        for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n) name = pages[p].name + "-" + std::to_string(n);
        taken.push_back(name);
        file.picture = pictureDir / (name + ".rating.png");
        try {
            file.pictureWritten = cv::imwrite(file.picture.string(), trial.pictures[p]);
        } catch (const cv::Exception&) {
            file.pictureWritten = false;
        }
    }
    for (LookAlikePages pair : trial.lookAlikes) {
        pair.first = fileOf[pair.first];
        pair.second = fileOf[pair.second];
        book.lookAlikes.push_back(pair);
    }
    return book;
}

BookTargetsBuilder::BookTargetsBuilder(std::string name) : db_(std::make_unique<TargetDatabase>()) {
    db_->name = std::move(name);
}

BookTargetsBuilder::~BookTargetsBuilder() = default;

std::optional<BookTargetsBuilder::Page> BookTargetsBuilder::Add(const std::filesystem::path& image, const std::string& name,
                                                                float widthM, float minimumStars) {
    const cv::Mat page = ReadColourImage(image);
    if (page.empty()) return std::nullopt;
    Page out;
    out.rating = Plain(RateImage(page));
    if (out.rating.stars < minimumStars) return out;
    db_->targets.push_back(BuildTarget(page, name, widthM));
    out.added = true;
    out.features = db_->targets.back().keypoints.size();
    return out;
}

size_t BookTargetsBuilder::pageCount() const { return db_->targets.size(); }

std::string BookTargetsBuilder::Write(const std::filesystem::path& dir) {
    MarkSharedFeatures(*db_);
    try {
        WriteDatabase(*db_, dir);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::optional<DatabaseSummary> SummariseDatabase(const std::filesystem::path& xml, std::string* error) {
    TargetDatabase db;
    try {
        db = ReadDatabase(xml);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    DatabaseSummary summary{db.name, {}};
    for (const TargetRecord& t : db.targets)
        summary.targets.push_back({t.name, t.widthM, t.heightM, t.imageWidth, t.imageHeight, t.keypoints.size(),
                                   static_cast<size_t>(std::count_if(t.keypoints.begin(), t.keypoints.end(), IsShared))});
    return summary;
}

PageFinder::PageFinder() : detector_(std::make_unique<Detector>()) {}
PageFinder::~PageFinder() = default;

bool PageFinder::Load(const std::filesystem::path& xml, std::string* error) {
    try {
        TargetDatabase db = ReadDatabase(xml);
        MarkSharedFeatures(db);
        detector_->Add(db);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

std::optional<PageFinder::Result> PageFinder::Find(const std::filesystem::path& image) {
    const cv::Mat picture = ReadColourImage(image);
    if (picture.empty()) return std::nullopt;
    cv::Mat gray;
    cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<Detection> found = detector_->Detect(gray);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Result result;
    result.ms = ms;
    if (found) {
        Sighting& sighting = result.found.emplace();
        sighting.target = detector_->target(found->target).name;
        for (size_t i = 0; i < 4; ++i) sighting.corners[i] = {found->corners[i].x, found->corners[i].y};
    }
    return result;
}

bool WriteBookPage(const std::filesystem::path& file, uint32_t seed, int width, int height, int index) {
    return cv::imwrite(file.string(), GenerateBookPages(1, seed, width, height, index)[0]);
}

}  // namespace lp::vision

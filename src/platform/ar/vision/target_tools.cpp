#include "platform/ar/vision/target_tools.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/ar/vision/book_pages.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/target_builder.h"
#include "platform/ar/vision/target_data.h"

namespace lp::vision {

namespace {

cv::Mat ReadColourImage(const std::filesystem::path& path) { return cv::imread(path.string(), cv::IMREAD_COLOR); }

ImageRating Plain(const FeatureRating& rating) { return {rating.stars, rating.keypoints}; }

}  // namespace

std::optional<RatedImageFile> RateImageFile(const std::filesystem::path& image, const std::filesystem::path& picture) {
    const cv::Mat page = ReadColourImage(image);
    if (page.empty()) return std::nullopt;
    const FeatureRating rating = RateImage(page);
    std::error_code ec;
    if (picture.has_parent_path()) std::filesystem::create_directories(picture.parent_path(), ec);
    return RatedImageFile{Plain(rating), cv::imwrite(picture.string(), rating.picture)};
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

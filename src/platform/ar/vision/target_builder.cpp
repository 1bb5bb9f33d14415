#include "platform/ar/vision/target_builder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ar/vision/descriptor_index.h"
#include "platform/ar/vision/features.h"
#include "platform/ar/vision/page_geometry.h"
#include "platform/ar/vision/page_rivals.h"

namespace lp::vision {
namespace {

// Features are found on the page at about the size a camera sees it close up.
constexpr int kWorkLongSide = 800;
// The page's own picture is kept at about the size a 640x480 frame shows the whole page at.
constexpr int kReferenceLongSide = 512;
constexpr int kRatingLongSide = 640;
constexpr int kFrontFeatures = 800;
constexpr int kViewFeatures = 150;
// A page seen from 60 cm or farther is smaller than the front's smallest pyramid level: the
// page is shrunk on past it for features of those sizes too, so far pages have their own.
constexpr int kFarFeatures = 300;
constexpr int kFarLevels = 4;
// The slanted views, tilted towards evenly spread directions: their pixels differ enough from
// the page seen head-on to give new descriptors for the steep views a camera also takes.
constexpr double kViewTilt = 60;
constexpr int kViewDirections = 8;
constexpr double kViewSoftening = 0.6;  // pixels (sigma)

cv::Mat ToGray(const cv::Mat& image) {
    cv::Mat eight = image;
    if (image.depth() != CV_8U) image.convertTo(eight, CV_8U, image.depth() == CV_16U ? 1.0 / 257 : 1.0);
    cv::Mat gray;
    switch (eight.channels()) {
        case 1: gray = eight; break;
        case 3: cv::cvtColor(eight, gray, cv::COLOR_BGR2GRAY); break;
        case 4: cv::cvtColor(eight, gray, cv::COLOR_BGRA2GRAY); break;
        default: throw std::invalid_argument("page image has " + std::to_string(eight.channels()) + " channels");
    }
    return gray;
}

void CheckPicture(const cv::Mat& page) {
    if (page.empty()) throw std::invalid_argument("page image is empty");
    if (page.cols < 32 || page.rows < 32)
        throw std::invalid_argument("page image is too small (" + std::to_string(page.cols) + "x" +
                                    std::to_string(page.rows) + " pixels; at least 32x32)");
}

cv::Mat Shrunk(const cv::Mat& gray, int longSide, cv::Size& size) {
    const double s = std::min(1.0, double(longSide) / std::max(gray.cols, gray.rows));
    size = cv::Size(std::max(1, int(std::lround(gray.cols * s))), std::max(1, int(std::lround(gray.rows * s))));
    if (size == gray.size()) return gray;
    cv::Mat out;
    cv::resize(gray, out, size, 0, 0, cv::INTER_AREA);
    return out;
}

// Page pixels to working pixels for a page resized to `work`.
cv::Matx33d WorkMap(cv::Size page, cv::Size work) {
    const double sx = double(work.width) / page.width, sy = double(work.height) / page.height;
    return {sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1};
}

// A camera looking at the page tilted by (tiltX, tiltY) degrees: the map from page to view
// pixels, with the view just holding the page.
cv::Matx33d SlantedView(cv::Size page, double tiltX, double tiltY, cv::Size& view) {
    const double ax = tiltX * CV_PI / 180, ay = tiltY * CV_PI / 180;
    const cv::Matx33d rx(1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax));
    const cv::Matx33d ry(std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay));
    const cv::Matx33d r = ry * rx;
    const double f = 1.0 * std::max(page.width, page.height), d = 1.6 * std::max(page.width, page.height);
    const cv::Matx33d placed(r(0, 0), r(0, 1), -0.5 * (r(0, 0) * page.width + r(0, 1) * page.height),
                             r(1, 0), r(1, 1), -0.5 * (r(1, 0) * page.width + r(1, 1) * page.height),
                             r(2, 0), r(2, 1), d - 0.5 * (r(2, 0) * page.width + r(2, 1) * page.height));
    cv::Matx33d h = cv::Matx33d(f, 0, 0, 0, f, 0, 0, 0, 1) * placed;
    Quad q;
    ProjectPage(h, page.width, page.height, q);
    cv::Rect2f box = cv::boundingRect(std::vector<cv::Point2f>(q.begin(), q.end()));
    // Same area as the page head-on, so the pyramid covers the same sizes.
    const double grow = std::sqrt(double(page.area()) / std::max(1.0, QuadArea(q)));
    h = cv::Matx33d(grow, 0, -grow * box.x, 0, grow, -grow * box.y, 0, 0, 1) * h;
    view = cv::Size(int(std::ceil(box.width * grow)) + 1, int(std::ceil(box.height * grow)) + 1);
    return h;
}

void Append(TargetRecord& record, const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors,
            const cv::Matx33d& toPage, double sizeScale) {
    for (size_t i = 0; i < keypoints.size(); ++i) {
        cv::KeyPoint k = keypoints[i];
        k.pt = Apply(toPage, k.pt);
        if (k.pt.x < 0 || k.pt.y < 0 || k.pt.x > record.imageWidth - 1 || k.pt.y > record.imageHeight - 1) continue;
        k.size = float(k.size * sizeScale);
        record.keypoints.push_back(k);
        record.descriptors.push_back(descriptors.row(int(i)));
    }
}

// The page's features at the sizes just below the smallest level `front` reaches on `work`.
void AppendFar(TargetRecord& record, const cv::Mat& work, const FeatureOptions& front, const cv::Matx33d& workToPage) {
    const double shrink = std::pow(double(front.scaleFactor), front.levels);
    const cv::Size farSize(int(std::lround(work.cols / shrink)), int(std::lround(work.rows / shrink)));
    // ORB keeps its patch clear of the picture's edge: a border of the page's mean lets the
    // page's own edges and corners have features, as they do in a frame.
    constexpr int kBorder = 32, kInset = 2;
    if (farSize.width < 4 * kInset || farSize.height < 4 * kInset) return;
    cv::Mat far, padded;
    cv::resize(work, far, farSize, 0, 0, cv::INTER_AREA);
    cv::copyMakeBorder(far, padded, kBorder, kBorder, kBorder, kBorder, cv::BORDER_CONSTANT, cv::Scalar(cv::mean(far)[0]));
    cv::Mat mask(padded.size(), CV_8U, cv::Scalar(0));
    mask(cv::Rect(kBorder + kInset, kBorder + kInset, farSize.width - 2 * kInset, farSize.height - 2 * kInset)).setTo(255);

    FeatureOptions options = front;
    options.maxFeatures = kFarFeatures;
    options.levels = kFarLevels;
    options.gridColumns = options.gridRows = 4;
    FeatureExtractor extractor(options);
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    extractor.Extract(padded, keypoints, descriptors, mask);
    // Their levels carry on from the front's.
    static_assert(FeatureOptions{}.levels == kFarOctave, "far keypoints start where the front's levels end");
    for (cv::KeyPoint& k : keypoints) k.octave += kFarOctave;
    const cv::Matx33d unpad(1, 0, -kBorder, 0, 1, -kBorder, 0, 0, 1);
    Append(record, keypoints, descriptors, workToPage * WorkMap(work.size(), farSize).inv() * unpad,
           double(record.imageWidth) / farSize.width);
}

}  // namespace

TargetRecord BuildTarget(const cv::Mat& pageBgr, const std::string& name, float widthM) {
    CheckPicture(pageBgr);
    if (!(widthM > 0) || !std::isfinite(widthM))
        throw std::invalid_argument("page width must be a positive number of metres");
    const cv::Mat gray = ToGray(pageBgr);

    TargetRecord record;
    record.name = name;
    record.imageWidth = gray.cols;
    record.imageHeight = gray.rows;
    record.widthM = widthM;
    record.heightM = widthM * float(gray.rows) / float(gray.cols);
    record.descriptors = cv::Mat(0, DescriptorIndex::kDescriptorBytes, CV_8U);

    cv::Size workSize;
    const cv::Mat work = Shrunk(gray, kWorkLongSide, workSize);
    const cv::Matx33d pageToWork = WorkMap(gray.size(), workSize);
    const double sizeScale = double(gray.cols) / workSize.width;

    FeatureOptions front;
    front.maxFeatures = kFrontFeatures;
    front.gridColumns = front.gridRows = 8;
    FeatureExtractor frontFeatures(front);
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    frontFeatures.Extract(work, keypoints, descriptors);
    Append(record, keypoints, descriptors, pageToWork.inv(), sizeScale);

    FeatureOptions slanted = front;
    slanted.maxFeatures = kViewFeatures;
    slanted.gridColumns = slanted.gridRows = 6;
    FeatureExtractor viewFeatures(slanted);
    const double fill = cv::mean(work)[0];
    cv::Mat soft;
    cv::GaussianBlur(work, soft, cv::Size(0, 0), kViewSoftening);
    for (int i = 0; i < kViewDirections; ++i) {
        const double towards = 2 * CV_PI * i / kViewDirections;
        const double tx = kViewTilt * std::cos(towards), ty = kViewTilt * std::sin(towards);
        cv::Size viewSize;
        const cv::Matx33d workToView = SlantedView(workSize, tx, ty, viewSize);
        cv::Mat view;
        // From the page softened a little: a foreshortened page must not alias.
        cv::warpPerspective(soft, view, workToView, viewSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(fill));
        // Where the page lies in the view, away from its edge.
        Quad outline;
        ProjectPage(workToView, workSize.width, workSize.height, outline);
        std::vector<cv::Point> corners;
        for (const cv::Point2f& c : outline) corners.emplace_back(int(std::lround(c.x)), int(std::lround(c.y)));
        cv::Mat viewMask(viewSize, CV_8U, cv::Scalar(0));
        cv::fillConvexPoly(viewMask, corners, cv::Scalar(255));
        cv::erode(viewMask, viewMask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
        viewFeatures.Extract(view, keypoints, descriptors, viewMask);
        Append(record, keypoints, descriptors, pageToWork.inv() * workToView.inv(), sizeScale);
    }
    // Last, so that a page's far features are one block the detector can leave out of its votes.
    AppendFar(record, work, front, pageToWork.inv());

    cv::Size referenceSize;
    record.reference = ReferencePicture::Compress(Shrunk(gray, kReferenceLongSide, referenceSize));
    record.referenceScale = float(referenceSize.width) / float(gray.cols);
    return record;
}

double FeatureSpan(const TargetRecord& page, int octave) {
    // The page is shrunk to kWorkLongSide at most; each octave is one scale step coarser.
    const double pagePerWork = std::max(1.0, double(std::max(page.imageWidth, page.imageHeight)) / kWorkLongSide);
    return FeatureExtractor::kPatchSize * std::pow(double(FeatureOptions{}.scaleFactor), octave) * pagePerWork;
}

namespace {

// Marks the features of `db` of one kind (far or not) that nearly equal one of the same kind on
// another page.
void MarkSharedAmong(TargetDatabase& db, bool far) {
    // Each page's features of that kind, and where they are in the page.
    std::vector<TargetRecord> kind(db.targets.size());
    std::vector<std::vector<int>> rows(db.targets.size());
    size_t total = 0;
    for (size_t t = 0; t < db.targets.size(); ++t) {
        const TargetRecord& record = db.targets[t];
        kind[t].descriptors = cv::Mat(0, DescriptorIndex::kDescriptorBytes, CV_8U);
        for (size_t i = 0; i < record.keypoints.size(); ++i)
            if (IsFar(record.keypoints[i]) == far) {
                rows[t].push_back(int(i));
                kind[t].keypoints.push_back(record.keypoints[i]);
                kind[t].descriptors.push_back(record.descriptors.row(int(i)));
            }
        total += rows[t].size();
    }
    if (total == 0) return;
    // About one entry a bucket keeps this fast for a thousand pages; near-equal features
    // still meet in most of the tables.
    IndexOptions options;
    options.tables = 8;
    options.keyBits = std::clamp(int(std::ceil(std::log2(double(total)))), 12, 22);
    DescriptorIndex index(options);
    for (size_t t = 0; t < kind.size(); ++t) index.Add(int(t), kind[t]);
    index.Build();

    // Each page only marks its own features, so the pages are shared out between threads.
    std::atomic<size_t> nextPage{0};
    const auto markPages = [&] {
        for (size_t t; (t = nextPage++) < kind.size();) {
            // One other page is enough: a border every page prints need not be met a thousand times.
            const auto elsewhere = [&](int page) { return page != int(t); };
            for (int i = 0; i < kind[t].descriptors.rows; ++i)
                if (index.AnyNear(kind[t].descriptors.ptr(i), kSharedDistance, elsewhere))
                    db.targets[t].keypoints[size_t(rows[t][size_t(i)])].class_id = kSharedFeature;
        }
    };
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, db.targets.size());
    std::vector<std::jthread> workers;
    for (size_t i = 1; i < threads; ++i) workers.emplace_back(markPages);
    markPages();
}

// `count` of `from`, spread evenly along it.
void TakeEvenly(const std::vector<int>& from, size_t count, std::vector<int>& to) {
    for (size_t j = 0; j < count; ++j) to.push_back(from[(2 * j + 1) * from.size() / (2 * count)]);
}

}  // namespace

void MarkSharedFeatures(TargetDatabase& db) {
    for (TargetRecord& t : db.targets) {
        for (cv::KeyPoint& k : t.keypoints) k.class_id = -1;
        t.rivals.clear();
    }
    if (db.targets.size() < 2) return;
    // Features of a page seen close up and of one seen from far off describe patches of
    // different sizes: alike, they are a coincidence, not something both pages print.
    MarkSharedAmong(db, false);
    MarkSharedAmong(db, true);

    // Pages that share a picture are each other's rivals, and what only they share votes for them.
    BookSharing sharing = FindSharing(db.targets);
    for (size_t t = 0; t < db.targets.size(); ++t) {
        TargetRecord& record = db.targets[t];
        for (size_t k = 0; k < record.keypoints.size(); ++k)
            if (sharing.fewShare[t][k]) record.keypoints[k].class_id = kRivalFeature;
        record.rivals = std::move(sharing.rivals[t]);
    }
}

void KeepFeatureBudget(TargetDatabase& db, size_t budget) {
    std::vector<int> far, voting, shared, kept;
    for (TargetRecord& t : db.targets) {
        if (t.keypoints.size() <= budget) continue;
        far.clear();
        voting.clear();
        shared.clear();
        for (int i = 0; i < int(t.keypoints.size()); ++i) {
            const cv::KeyPoint& k = t.keypoints[size_t(i)];
            (IsFar(k) ? far : Votes(k) ? voting : shared).push_back(i);
        }
        kept.clear();
        // The far features first: a few hundred, and all that finds the page across the desk.
        TakeEvenly(far, std::min(budget, far.size()), kept);
        TakeEvenly(voting, std::min(budget - kept.size(), voting.size()), kept);
        TakeEvenly(shared, budget - kept.size(), kept);
        std::sort(kept.begin(), kept.end());
        std::vector<cv::KeyPoint> keypoints;
        keypoints.reserve(budget);
        cv::Mat descriptors(int(budget), t.descriptors.cols, t.descriptors.type());
        for (size_t i = 0; i < budget; ++i) {
            keypoints.push_back(t.keypoints[size_t(kept[i])]);
            t.descriptors.row(kept[i]).copyTo(descriptors.row(int(i)));
        }
        t.keypoints = std::move(keypoints);
        t.descriptors = descriptors;
    }
}

FeatureRating RateImage(const cv::Mat& pageBgr, bool withPicture) {
    CheckPicture(pageBgr);
    const cv::Mat gray = ToGray(pageBgr);
    cv::Size workSize;
    const cv::Mat work = Shrunk(gray, kRatingLongSide, workSize);

    // Strong corners only: what survives a phone's blur and a dim room.
    FeatureOptions options;
    options.maxFeatures = 1000;
    options.fastThreshold = 20;
    options.gridColumns = options.gridRows = 8;
    FeatureExtractor extractor(options);
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    extractor.Extract(work, keypoints, descriptors);

    constexpr int kGrid = 8;
    std::vector<int> perCell(kGrid * kGrid, 0);
    for (const cv::KeyPoint& k : keypoints) {
        const int cx = std::clamp(int(k.pt.x * kGrid / work.cols), 0, kGrid - 1);
        const int cy = std::clamp(int(k.pt.y * kGrid / work.rows), 0, kGrid - 1);
        ++perCell[size_t(cy * kGrid + cx)];
    }
    const double covered = double(std::count_if(perCell.begin(), perCell.end(), [](int n) { return n >= 4; })) /
                           perCell.size();
    const double richness = std::min(1.0, keypoints.size() / 700.0);

    FeatureRating rating;
    rating.keypoints = int(keypoints.size());
    rating.stars = float(std::round(10 * (0.4 * richness + 0.6 * covered)) / 2);
    if (!withPicture) return rating;

    if (pageBgr.channels() == 3 && pageBgr.depth() == CV_8U)
        rating.picture = pageBgr.clone();
    else
        cv::cvtColor(gray, rating.picture, cv::COLOR_GRAY2BGR);
    const double up = double(gray.cols) / work.cols;
    const int thickness = std::max(1, int(std::lround(std::max(gray.cols, gray.rows) / 700.0)));
    for (const cv::KeyPoint& k : keypoints) {
        const cv::Point2f p((k.pt.x + 0.5f) * float(up) - 0.5f, (k.pt.y + 0.5f) * float(up) - 0.5f);
        const int radius = std::max(2, int(std::lround(0.25 * k.size * up)));
        cv::circle(rating.picture, p, radius, cv::Scalar(40, 220, 40), thickness, cv::LINE_AA);
    }
    return rating;
}

}  // namespace lp::vision

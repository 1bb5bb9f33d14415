#include "platform/ar/vision/detector.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "platform/ar/vision/target_builder.h"

namespace lp::vision {
namespace {

// A robust homography from page to frame points, facing the camera; false when none is found.
bool FindHomography(const std::vector<cv::Point2f>& page, const std::vector<cv::Point2f>& frame, double pixels,
                    cv::Mat& inlierMask, cv::Matx33d& h, int& inliers) {
    const cv::Mat found = cv::findHomography(page, frame, cv::RANSAC, pixels, inlierMask, 2000, 0.995);
    if (found.empty()) return false;
    h = cv::Matx33d(found);
    inliers = cv::countNonZero(inlierMask);
    for (size_t i = 0; i < page.size(); ++i)
        if (inlierMask.at<uchar>(int(i))) {
            FaceCamera(h, page[i]);
            break;
        }
    return true;
}

// Puts the page's far features after all the others, each part in its order; returns how
// many come before them.
int FarLast(TargetRecord& t) {
    std::vector<int> order(t.keypoints.size());
    std::iota(order.begin(), order.end(), 0);
    const auto far = std::stable_partition(order.begin(), order.end(), [&](int i) { return !IsFar(t.keypoints[size_t(i)]); });
    const int close = int(far - order.begin());
    if (std::is_sorted(order.begin(), order.end())) return close;
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors(t.descriptors.rows, t.descriptors.cols, t.descriptors.type());
    for (int i : order) {
        t.descriptors.row(i).copyTo(descriptors.row(int(keypoints.size())));
        keypoints.push_back(t.keypoints[size_t(i)]);
    }
    t.keypoints = std::move(keypoints);
    t.descriptors = descriptors;
    return close;
}

}  // namespace

Detector::Detector() : Detector(DetectorOptions{}) {}

Detector::Detector(const DetectorOptions& options)
    : options_(options), extractor_(options.features), index_(options.index) {}

Detector::~Detector() = default;

void Detector::Add(const TargetDatabase& db) {
    const size_t first = targets_.size();
    for (const TargetRecord& t : db.targets) {
        if (!t.descriptors.empty() && (t.descriptors.type() != CV_8U || t.descriptors.cols != DescriptorIndex::kDescriptorBytes))
            throw std::invalid_argument("page '" + t.name + "': descriptors are not 32-byte binary rows");
    }
    for (const TargetRecord& t : db.targets) {
        targets_.push_back(t);
        TargetRecord& added = targets_.back();
        const int close = FarLast(added);
        farFrom_.push_back(close);
        int coarsest = 0;
        for (int i = 0; i < close; ++i) coarsest = std::max(coarsest, added.keypoints[size_t(i)].octave);
        closeSize_.push_back(float(FeatureSpan(added, coarsest)));
        if (close == added.descriptors.rows) {
            index_.Add(int(targets_.size() - 1), added);
        } else {
            // Far features do not vote: a far page still draws the votes of its close ones.
            TargetRecord voting;
            voting.name = added.name;
            voting.keypoints.assign(added.keypoints.begin(), added.keypoints.begin() + close);
            voting.descriptors = added.descriptors.rowRange(0, close);
            index_.Add(int(targets_.size() - 1), voting);
        }
    }
    if (targets_.size() == first) return;
    index_.Build();
    appearance_.resize(targets_.size());
    votes_.assign(targets_.size(), 0);
    voteScale_.clear();
    for (int close : farFrom_) voteScale_.push_back(1.f / std::sqrt(float(std::max(1, close))));
}

void Detector::Clear() {
    targets_.clear();
    farFrom_.clear();
    closeSize_.clear();
    appearance_.clear();
    votes_.clear();
    voteScale_.clear();
    index_.Clear();
}

PageAppearance& Detector::Appearance(int target) {
    auto& a = appearance_[size_t(target)];
    if (!a) a = std::make_unique<PageAppearance>(targets_[size_t(target)]);
    return *a;
}

std::optional<Detection> Detector::Detect(const cv::Mat& gray, Looks looks) { return Detect(gray, {}, looks); }

std::optional<Detection> Detector::Detect(const cv::Mat& gray, std::span<const int> skip, Looks looks) {
    if (!LookHeadOn(gray, skip)) return std::nullopt;
    if (auto found = VerifyCandidates()) return found;

    // Seen straighter, a steep page's features describe like its own. Pages already turned down
    // are tried again: the frame's features are new, not the pages.
    const int directions = options_.slantDirections;
    const int looksLeft = directions <= 0 ? 0 : looks == Looks::All ? directions : 1;
    for (int i = 0; i < looksLeft; ++i) {
        int direction = i;
        if (looks == Looks::OneSlant) {
            direction = nextSlant_ % directions;
            nextSlant_ = (direction + 1) % directions;
        }
        slanted_.Extract(extractor_, gray, options_.slantStretch, direction, directions, keypoints_, descriptors_);
        farLooks_ = false;
        FindCandidates(options_.slantCandidates);
        if (auto found = VerifyCandidates()) return found;
    }
    return std::nullopt;
}

void Detector::DetectAll(const cv::Mat& gray, std::span<const int> skip, size_t maxPages, std::vector<Detection>& found) {
    found.clear();
    if (!LookHeadOn(gray, skip)) return;
    for (int t : candidates_)
        if (auto d = Verify(t)) found.push_back(*d);
    std::sort(found.begin(), found.end(), [](const Detection& a, const Detection& b) { return a.inliers > b.inliers; });
    if (found.size() > maxPages) found.resize(maxPages);
}

bool Detector::LookHeadOn(const cv::Mat& gray, std::span<const int> skip) {
    candidates_.clear();
    if (targets_.empty() || gray.empty()) return false;
    CV_Assert(gray.type() == CV_8UC1);
    levels_.Set(gray);
    skip_.assign(targets_.size(), 0);
    skipping_ = false;
    for (int t : skip) {
        if (t < 0 || size_t(t) >= targets_.size()) continue;
        skip_[size_t(t)] = 1;
        skipping_ = true;
    }
    extractor_.Extract(gray, keypoints_, descriptors_);
    farLooks_ = true;
    FindCandidates(options_.candidates);
    return true;
}

void Detector::FindCandidates(int count) {
    candidates_.clear();
    matcher_.SetFrame(keypoints_, descriptors_, levels_.size());
    for (int i = 0; i < descriptors_.rows; ++i) {
        index_.PagesNear(descriptors_.ptr(i), options_.voteDistance, skipping_ ? &skip_ : nullptr, near_);
        // Only the pages about as near as the nearest get a say, the nearest the most: a
        // feature every page has something like tells nothing.
        int nearest = 256;
        for (const auto& hit : near_) nearest = std::min(nearest, hit.distance);
        for (const auto& hit : near_) {
            if (hit.distance > nearest + options_.voteMargin) continue;
            int& votes = votes_[size_t(hit.page)];
            if (votes == 0) voted_.push_back(hit.page);
            votes += options_.voteDistance + 1 - hit.distance;
        }
    }
    // A page with many features draws more chance votes: pages rank by votes per square root
    // of their feature count.
    std::sort(voted_.begin(), voted_.end(), [&](int a, int b) {
        return float(votes_[size_t(a)]) * voteScale_[size_t(a)] > float(votes_[size_t(b)]) * voteScale_[size_t(b)];
    });
    for (int t : voted_) {
        if (int(candidates_.size()) < count && votes_[size_t(t)] >= options_.minVotes) candidates_.push_back(t);
        votes_[size_t(t)] = 0;
    }
    voted_.clear();
}

std::optional<Detection> Detector::VerifyCandidates() {
    for (int t : candidates_)
        if (auto found = Verify(t)) return found;
    return std::nullopt;
}

std::optional<Detection> Detector::Verify(int target) {
    const TargetRecord& page = targets_[size_t(target)];
    // A first homography from the blind matches: against the features of the page as seen close
    // up, and only when they place nothing, against those of the page seen from far off.
    const cv::Size frame = levels_.size();
    const int farFrom = farFrom_[size_t(target)];
    cv::Matx33d h;
    int inliers = 0;
    PageView& view = view_;
    const auto seed = [&](cv::Range rows) {
        return matcher_.MatchAll(page, rows, options_.ratio, options_.maxDistance, pagePoints_, framePoints_) >=
                   options_.minSeedInliers &&
               FindHomography(pagePoints_, framePoints_, options_.ransacPixels, inlierMask_, h, inliers) &&
               inliers >= options_.minSeedInliers &&
               PlausiblePage(h, page.imageWidth, page.imageHeight, frame, view, options_.seedQuad);
    };
    cv::Range rows(0, farFrom);
    if (!seed(rows)) {
        if (!farLooks_ || farFrom == page.descriptors.rows || !seed(cv::Range(farFrom, page.descriptors.rows))) return std::nullopt;
        rows = cv::Range(0, page.descriptors.rows);
        // Far features only place a page too small for its close ones.
        const double scale = std::sqrt(view.visibleArea / std::max(1e-9, PolygonArea(view.visible)));
        if (scale * closeSize_[size_t(target)] > options_.farLargest * FeatureExtractor::kPatchSize) return std::nullopt;
    }

    // Every page keypoint looked for where it should land, twice: the blind matches often hold
    // one part of the page only, so the first homography is rough far from them.
    for (int round = 0; round < options_.guidedRounds; ++round) {
        const float radius = round + 1 < options_.guidedRounds ? options_.seedRadius : options_.guidedRadius;
        if (matcher_.MatchNear(page, rows, h, radius, options_.maxDistance, pagePoints_, framePoints_) < options_.minInliers ||
            !FindHomography(pagePoints_, framePoints_, 0.5 * options_.ransacPixels, inlierMask_, h, inliers) ||
            inliers < options_.minInliers)
            return std::nullopt;
    }
    if (!PlausiblePage(h, page.imageWidth, page.imageHeight, frame, view, options_.quad)) return std::nullopt;

    // The inliers must not all sit in one small patch of the page in view.
    hull_.clear();
    for (size_t i = 0; i < framePoints_.size(); ++i)
        if (inlierMask_.at<uchar>(int(i))) hull_.push_back(framePoints_[i]);
    cv::convexHull(hull_, hullCorners_);
    if (cv::contourArea(hullCorners_) < options_.minInlierSpread * view.visibleArea) return std::nullopt;

    // Pulled onto the frame's pixels, then the page's picture against the frame's.
    PageAppearance& appearance = Appearance(target);
    cv::Matx33d refined = h;
    if (appearance.Refine(levels_, refined) &&
        PlausiblePage(refined, page.imageWidth, page.imageHeight, frame, refinedView_, options_.quad)) {
        h = refined;
        std::swap(view, refinedView_);
    }
    const Agreement agreement = appearance.Compare(levels_, h);
    if (agreement.cells < options_.minAgreementCells || agreement.share() < options_.minAgreement ||
        agreement.hidden > options_.maxHidden * (agreement.cells + agreement.hidden) ||
        agreement.distinctive < options_.minDistinctiveCells ||
        agreement.distinctive < options_.minDistinctiveAgreement * agreement.distinctiveCells)
        return std::nullopt;

    Detection d;
    d.target = target;
    d.corners = view.corners;
    d.wholePage = view.wholePage;
    d.homography = h;
    d.inliers = inliers;
    return d;
}

}  // namespace lp::vision

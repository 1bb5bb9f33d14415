#include "platform/ar/vision/detector.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
static bool Dbg() { static bool d = std::getenv("LPDBG") != nullptr; return d; }
#include <time.h>
static double CpuMs() { timespec t; clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t); return t.tv_sec * 1e3 + t.tv_nsec / 1e6; }
struct StageTimes { double t[8] = {}; int n = 0; ~StageTimes() { if (getenv("LPTIME") && n) fprintf(stderr, "stages/frame: extract %.2f index %.2f verify %.2f (seed %.2f guided %.2f refine %.2f compare %.2f)\n", t[0]/n, t[1]/n, t[2]/n, t[3]/n, t[4]/n, t[5]/n, t[6]/n); } } g_times;
#define DBG(...) do { if (Dbg()) std::fprintf(stderr, __VA_ARGS__); } while (0)

namespace lp::vision {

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
        index_.Add(int(targets_.size() - 1), targets_.back());
    }
    if (targets_.size() == first) return;
    index_.Build();
    appearance_.resize(targets_.size());
    votes_.assign(targets_.size(), 0);
}

void Detector::Clear() {
    targets_.clear();
    appearance_.clear();
    votes_.clear();
    index_.Clear();
}

PageAppearance& Detector::Appearance(int target) {
    auto& a = appearance_[size_t(target)];
    if (!a) a = std::make_unique<PageAppearance>(targets_[size_t(target)]);
    return *a;
}

std::optional<Detection> Detector::Detect(const cv::Mat& gray) { return Detect(gray, {}); }

std::optional<Detection> Detector::Detect(const cv::Mat& gray, std::span<const int> skip) {
    FindCandidates(gray, skip);
    double c0 = CpuMs();
    for (int t : candidates_)
        if (auto found = Verify(t)) { g_times.t[2] += CpuMs() - c0; return found; }
    g_times.t[2] += CpuMs() - c0;
    return std::nullopt;
}

void Detector::DetectAll(const cv::Mat& gray, std::span<const int> skip, size_t maxPages, std::vector<Detection>& found) {
    found.clear();
    FindCandidates(gray, skip);
    for (int t : candidates_)
        if (auto d = Verify(t)) found.push_back(*d);
    std::sort(found.begin(), found.end(), [](const Detection& a, const Detection& b) { return a.inliers > b.inliers; });
    if (found.size() > maxPages) found.resize(maxPages);
}

void Detector::FindCandidates(const cv::Mat& gray, std::span<const int> skip) {
    candidates_.clear();
    matches_.clear();
    if (targets_.empty() || gray.empty()) return;
    CV_Assert(gray.type() == CV_8UC1);
    levels_.Set(gray);
    double c0 = CpuMs();
    extractor_.Extract(gray, keypoints_, descriptors_);
    g_times.t[0] += CpuMs() - c0; c0 = CpuMs(); g_times.n++;
    guided_.SetFrame(keypoints_, descriptors_, gray.size());

    skip_.assign(targets_.size(), 0);
    bool skipping = false;
    for (int t : skip) {
        if (t < 0 || size_t(t) >= targets_.size()) continue;
        skip_[size_t(t)] = 1;
        skipping = true;
    }

    for (int i = 0; i < descriptors_.rows; ++i) {
        const auto n = index_.Nearest(descriptors_.ptr(i), skipping ? &skip_ : nullptr);
        if (n.entry < 0 || n.distance > options_.maxDistance || n.distance >= options_.ratio * n.secondDistance) continue;
        matches_.push_back({i, n.entry});
        const int t = index_.entry(n.entry).target;
        if (votes_[size_t(t)]++ == 0) voted_.push_back(t);
    }
    g_times.t[1] += CpuMs() - c0;
    std::sort(voted_.begin(), voted_.end(), [&](int a, int b) { return votes_[size_t(a)] > votes_[size_t(b)]; });
    for (int t : voted_) {
        if (int(candidates_.size()) < options_.candidates && votes_[size_t(t)] >= options_.minVotes) candidates_.push_back(t);
        votes_[size_t(t)] = 0;
    }
    voted_.clear();
}

std::optional<Detection> Detector::Verify(int target) {
    const TargetRecord& page = targets_[size_t(target)];
    pagePoints_.clear();
    framePoints_.clear();
    for (const Match& m : matches_) {
        const auto& e = index_.entry(m.entry);
        if (e.target != target) continue;
        pagePoints_.push_back(page.keypoints[size_t(e.keypoint)].pt);
        framePoints_.push_back(keypoints_[size_t(m.query)].pt);
    }
    DBG("  cand %d votes %zu\n", target, pagePoints_.size());
    if (int(pagePoints_.size()) < options_.minSeedInliers) return std::nullopt;

    double c1 = CpuMs();
    struct Acc { double& a; double& c; ~Acc() { a += CpuMs() - c; } };
    // A first homography from the blind matches.
    const cv::Size frame = levels_.size();
    cv::Mat found = cv::findHomography(pagePoints_, framePoints_, cv::RANSAC, options_.ransacPixels, inlierMask_, 2000, 0.995);
    if (found.empty() || cv::countNonZero(inlierMask_) < options_.minSeedInliers) return std::nullopt;
    cv::Matx33d h(found);
    Quad corners;
    if (!PlausiblePage(h, page.imageWidth, page.imageHeight, frame, corners, options_.quad)) return std::nullopt;

    g_times.t[3] += CpuMs() - c1; c1 = CpuMs();
    // Every page keypoint looked for where it should land; a better homography if they agree.
    if (guided_.Match(page, h, options_.guidedRadius, options_.maxDistance, pagePoints_, framePoints_) < options_.minInliers)
        return std::nullopt;
    found = cv::findHomography(pagePoints_, framePoints_, cv::RANSAC, 0.5 * options_.ransacPixels, inlierMask_, 2000, 0.995);
    if (found.empty()) return std::nullopt;
    const int inliers = cv::countNonZero(inlierMask_);
    DBG("   guided %zu inliers %d\n", pagePoints_.size(), inliers);
    if (inliers < options_.minInliers) return std::nullopt;
    Quad guidedCorners;
    if (PlausiblePage(cv::Matx33d(found), page.imageWidth, page.imageHeight, frame, guidedCorners, options_.quad)) {
        h = cv::Matx33d(found);
        corners = guidedCorners;
    }

    // The inliers must not all sit in one small patch of the page in view.
    hull_.clear();
    for (size_t i = 0; i < framePoints_.size(); ++i)
        if (inlierMask_.at<uchar>(int(i))) hull_.push_back(framePoints_[i]);
    cv::convexHull(hull_, hullCorners_);
    const double visible = VisibleArea(corners, frame);
    if (visible <= 0 || cv::contourArea(hullCorners_) < options_.minInlierSpread * visible) return std::nullopt;

    g_times.t[4] += CpuMs() - c1; c1 = CpuMs();
    // Pulled onto the frame's pixels, then the page's picture against the frame's.
    PageAppearance& appearance = Appearance(target);
    cv::Matx33d refined = h;
    Quad refinedCorners;
    if (appearance.Refine(levels_, refined) &&
        PlausiblePage(refined, page.imageWidth, page.imageHeight, frame, refinedCorners, options_.quad)) {
        h = refined;
        corners = refinedCorners;
    }
    g_times.t[5] += CpuMs() - c1; c1 = CpuMs();
    const Agreement agreement = appearance.Compare(levels_, h);
    g_times.t[6] += CpuMs() - c1;
    DBG("   agree %d/%d hidden %d distinctive %d\n", agreement.agreeing, agreement.cells, agreement.hidden, agreement.distinctive);
    if (agreement.cells < options_.minAgreementCells || agreement.share() < options_.minAgreement ||
        agreement.hidden > options_.maxHidden * (agreement.cells + agreement.hidden) ||
        agreement.distinctive < options_.minDistinctiveCells)
        return std::nullopt;

    Detection d;
    d.target = target;
    d.corners = corners;
    d.homography = h;
    d.inliers = inliers;
    return d;
}

}  // namespace lp::vision

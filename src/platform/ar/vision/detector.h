#pragma once
// Detector: finds which loaded page a camera frame shows, and where. The frame's features are
// looked up in one index over every page's descriptors, each voting for the pages that have a
// feature like it; only the few pages with the most votes are matched in full — a robust
// homography, guided matching, then outline, spread and appearance checks — and the first
// that passes them all is the answer. A page it is unsure of is not reported. A page is placed
// by the features of the page as seen close up, and only where those place nothing, by its far
// features (a page across the desk, smaller than the close ones reach); far features do not
// vote. A frame that shows no page head-on is looked at again stretched, as a steeply tilted
// page would be seen straighter (SlantedLook).
#include <opencv2/core.hpp>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/ar/vision/descriptor_index.h"
#include "platform/ar/vision/features.h"
#include "platform/ar/vision/page_matcher.h"
#include "platform/ar/vision/page_appearance.h"
#include "platform/ar/vision/page_geometry.h"
#include "platform/ar/vision/slanted_look.h"
#include "platform/ar/vision/target_record.h"

namespace lp::vision {

struct Detection {
    int target = -1;
    std::array<cv::Point2f, 4> corners;  // frame pixels: the page image's TL, TR, BR, BL
    bool wholePage = true;               // false: a corner lies behind the camera (see PageView)
    cv::Matx33d homography;              // page-image pixels to frame pixels, facing the camera
    int inliers = 0;
};

struct DetectorOptions {
    FeatureOptions features;
    // Shared features are left out: what every page has votes for none.
    IndexOptions index = [] {
        IndexOptions o;
        o.skipShared = true;
        return o;
    }();
    int voteDistance = 60;       // of 256 bits: a feature this near votes for its page
    int voteMargin = 0;          // bits past the frame feature's nearest page that still vote
    int candidates = 8;          // pages matched in full per frame, most votes first
    // Each frame feature gives its nearest page voteDistance + 1 − their distance: this is about
    // four close features.
    int minVotes = 56;
    int maxDistance = 64;        // of 256 bits: farther is no match
    float ratio = 0.8f;          // nearest against nearest elsewhere on the page
    int minSeedInliers = 10;     // of the blind matches, for a first homography
    // A page placed by its far features (IsFar) is one seen so small that even its largest
    // other feature appears at most this much larger than the frame's finest: were it larger,
    // those would have placed it.
    double farLargest = 1.2;
    double ransacPixels = 4;
    int guidedRounds = 2;        // guided matching, each round from the last round's homography
    float seedRadius = 12;       // frame pixels around where a page keypoint should land: rough
    float guidedRadius = 6;      // and in the last round
    int minInliers = 20;         // of the guided matches, under the final homography
    double minInlierSpread = 0.02;  // inliers' hull against the page's visible area
    double minAgreement = 0.65;  // of the page's textured cells in view, those that look right
    int minAgreementCells = 6;
    double maxHidden = 0.3;      // of those cells, the share that may be hidden (a hand)
    int minDistinctiveCells = 4; // agreeing cells holding features no other page shares
    // Of the cells in view holding such features, those that look right: a page that shares
    // pictures with this one agrees where they are shared, not where this page is its own.
    double minDistinctiveAgreement = 0.6;
    QuadLimits quad;
    // The first homography only has to be a camera's view of some page-shaped thing.
    QuadLimits seedQuad{.minArea = 400, .maxVisibleDepthRatio = 30};
    // Slanted looks: the frame stretched by this much (a page tilted by about 50°) along each
    // of so many directions, and the pages that then draw the most votes matched in full.
    int slantDirections = 4;
    double slantStretch = 1.6;
    int slantCandidates = 2;
};

// How much of the search one call makes.
enum class Looks {
    All,       // head-on, then every slanted look: a still picture has one chance
    OneSlant,  // head-on and the next slanted look in turn: a camera shows the page again
};

class Detector {
public:
    Detector();
    explicit Detector(const DetectorOptions& options);
    ~Detector();

    // Adds every page of `db` (may be called for several databases). Throws
    // std::invalid_argument for descriptors that are not 32-byte binary rows.
    void Add(const TargetDatabase& db);
    void Clear();
    size_t targetCount() const { return targets_.size(); }
    const TargetRecord& target(int index) const { return targets_[size_t(index)]; }

    // `gray`: the camera frame, 8-bit single channel.
    std::optional<Detection> Detect(const cv::Mat& gray, Looks looks = Looks::All);
    // The same, ignoring the pages listed in `skip`.
    std::optional<Detection> Detect(const cv::Mat& gray, std::span<const int> skip, Looks looks = Looks::All);
    // Every page found head-on, up to `maxPages`, most inliers first; none of those in `skip`.
    void DetectAll(const cv::Mat& gray, std::span<const int> skip, size_t maxPages, std::vector<Detection>& found);

    const DetectorOptions& options() const { return options_; }

private:
    // Takes the frame and the pages to skip, and finds the candidates of its own features;
    // false when there is nothing to search.
    bool LookHeadOn(const cv::Mat& gray, std::span<const int> skip);
    // The pages the current features vote for, up to `count`, best first, into candidates_.
    void FindCandidates(int count);
    std::optional<Detection> VerifyCandidates();
    std::optional<Detection> Verify(int target);
    PageAppearance& Appearance(int target);

    DetectorOptions options_;
    FeatureExtractor extractor_;
    SlantedLook slanted_;
    int nextSlant_ = 0;
    PageMatcher matcher_;
    DescriptorIndex index_;
    std::vector<TargetRecord> targets_;
    std::vector<int> farFrom_;  // per page: its first far feature (all others come before)
    std::vector<float> closeSize_;  // per page: the span of its coarsest close feature, in page pixels
    bool farLooks_ = false;         // the current features may place a page by its far features
    std::vector<std::unique_ptr<PageAppearance>> appearance_;

    // Per-frame buffers, kept between frames.
    FrameLevels levels_;
    std::vector<cv::KeyPoint> keypoints_;
    cv::Mat descriptors_;
    std::vector<int> votes_, voted_, candidates_;
    std::vector<float> voteScale_;  // per page
    std::vector<DescriptorIndex::PageHit> near_;
    std::vector<uint8_t> skip_;
    bool skipping_ = false;
    std::vector<cv::Point2f> pagePoints_, framePoints_, hull_, hullCorners_;
    cv::Mat inlierMask_;
    PageView view_, refinedView_;
};

}  // namespace lp::vision

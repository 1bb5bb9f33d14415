#pragma once
// Detector: finds which loaded page a camera frame shows, and where. The frame's features are
// looked up in one index over every page's descriptors, each voting for the pages that have a
// feature like it. The pages with the most votes are ranked by how many of those votes agree on
// one pose of the page (PoseVotes); the first few, and any whose votes agree strongly, are
// matched in full — a robust homography, guided matching, then outline, spread and appearance
// checks — and the others only at a pose already found for another page their votes point to
// (pages of a book share their furniture, so one page's pose is often every page's). A page
// that passes is held against its rivals (pages sharing much of it, PageRivals) where they
// differ; the first that passes every check is the answer, and a page it is unsure of is not
// reported. A page is placed by the features of the page as seen close up, and only where those
// place nothing, by its far features (a page across the desk, smaller than the close ones
// reach); far features do not vote. A frame is looked at again stretched, as a steeply tilted
// page would be seen straighter (SlantedLook), only when the head-on look saw a page it could
// not settle: most frames of no page cost one look and a match or two.
#include <opencv2/core.hpp>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/ar/vision/descriptor_index.h"
#include "platform/ar/vision/homography_fit.h"
#include "platform/ar/vision/features.h"
#include "platform/ar/vision/page_matcher.h"
#include "platform/ar/vision/page_appearance.h"
#include "platform/ar/vision/page_geometry.h"
#include "platform/ar/vision/pose_votes.h"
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
    // A frame short of corners (a photograph printed dim, a soft lens) is looked at again for
    // fainter ones.
    FeatureOptions features = [] {
        FeatureOptions o;
        o.sparseFastThreshold = 6;
        return o;
    }();
    // Shared features are left out but for those only a few pages share (kRivalFeature): what
    // every page has votes for none.
    IndexOptions index = VotingIndexOptions();
    int voteDistance = 60;       // of 256 bits: a feature this near votes for its page
    int voteMargin = 0;          // bits past the frame feature's nearest page that still vote
    int candidates = 8;          // pages ranked per frame, most votes first
    // Each frame feature gives its nearest page voteDistance + 1 − their distance: this is about
    // four close features.
    int minVotes = 56;
    // Of those, the few whose votes agree best on a pose, and the one with the most votes, are
    // matched in full (fewer for a camera, which shows the page again next frame), and the
    // others when this many of their votes agree, over this share of the page: chance votes
    // seldom do.
    int fullMatches = 4;
    int liveFullMatches = 1;
    int strongVotes = 10;
    double strongSpread = 0.02;
    // The rest are looked for at a pose found for another page when this many of their votes
    // land within so many frame pixels of where it puts them.
    float poseSupportPixels = 12;
    int poseSupport = 3;
    int maxDistance = 64;        // of 256 bits: farther is no match
    float ratio = 0.8f;          // nearest against nearest elsewhere on the page
    int minSeedInliers = 10;     // of the blind matches, for a first homography
    // A page placed by its far features (IsFar) is one seen so small that even its largest
    // other feature appears at most this much larger than the frame's finest: were it larger,
    // those would have placed it.
    double farLargest = 1.2;
    // Of the candidates past those matched in full, so many are placed by their far features
    // alone in a head-on look (fewer for a camera): a page across the desk draws few votes, and
    // those agree on no pose.
    int farMatches = 4;
    int liveFarMatches = 2;
    double ransacPixels = 4;
    int guidedRounds = 2;        // guided matching, each round from the last round's homography
    float seedRadius = 12;       // frame pixels around where a page keypoint should land: rough
    float guidedRadius = 6;      // and in the last round
    int minInliers = 20;         // of the guided matches, under the final homography
    // A page turned down at a pose is not judged again in the same frame where its corners
    // land within this many pixels of where they did.
    double samePosePixels = 8;
    double minInlierSpread = 0.02;  // inliers' hull against the page's visible area
    double minAgreement = 0.65;  // of the page's textured cells in view, those that look right
    int minAgreementCells = 6;
    double maxHidden = 0.3;      // of those cells, the share that may be hidden (a hand)
    int minDistinctiveCells = 4; // agreeing cells holding features no other page shares
    // Of the cells in view holding such features, those that look right: a page that shares
    // pictures with this one agrees where they are shared, not where this page is its own.
    double minDistinctiveAgreement = 0.6;
    // A page that shares much of another (the same picture, other words or details) is taken
    // over that rival only where the frame shows what differs: this many cells where they differ
    // that look like it, and that share of those that look like either. A rival the frame shows
    // instead is matched next, at the same pose.
    int minDifferences = 2;
    double minDifferenceShare = 0.75;
    QuadLimits quad;
    // The first homography only has to be a camera's view of some page-shaped thing.
    QuadLimits seedQuad{.minArea = 400, .maxVisibleDepthRatio = 30};
    // Slanted looks: the frame stretched by this much (a page tilted by about 50°) along each
    // of so many directions, and the pages that then draw the most votes ranked and matched as
    // head-on.
    int slantDirections = 4;
    double slantStretch = 1.6;
    int slantCandidates = 2;
    // They are taken only when the head-on look saw a page it could not settle: a page-shaped
    // pose that failed the later checks or whose page the appearance turned down, seen this
    // foreshortened or more (the page's shorter axis against its longer, about cos(tilt); a page
    // seen straighter and turned down is not one of ours, and stretching would only blur it); or,
    // for a still picture, a first-ranked page whose votes agree on a pose (this many, over this
    // share of the page) and whose blind matches agree on a first homography, both too weakly to
    // go on with (or votes that agree strongly, as strongVotes): the marks of a page seen too
    // steeply.
    // A still picture of a book of this many pages or more takes them whenever a page drew votes
    // head-on: among so many, a steep page's own votes are drowned.
    int slantAlwaysFrom = 200;
    double slantForeshortening = 0.7;
    int slantVotes = 6;
    double slantSpread = 0.015;
    int slantSeedInliers = 8;
};

// How much of the search one call makes.
enum class Looks {
    All,       // head-on, then every slanted look: a still picture has one chance
    OneSlant,  // head-on and, along a squeeze seen, the next slanted look in turn: a camera
               // shows the page again
};

class Detector {
public:
    Detector();
    explicit Detector(const DetectorOptions& options);
    ~Detector();

    // Adds every page of `db` (may be called for several databases, each a part of the index of
    // its own, with the keys and the rivals it holds). Features that pages of two of the
    // databases share are then marked shared in both; rivals are found within a database only.
    // Throws std::invalid_argument for descriptors that are not 32-byte binary rows, one per
    // keypoint, and for a rival that is no other page of its database.
    void Add(const TargetDatabase& db);
    void Add(TargetDatabase&& db);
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
    // The slanted looks the last Detect took.
    int slantedLooks() const { return slantedLooks_; }

private:
    struct Candidate {
        int target = -1;
        PoseCluster evidence;
        bool mostVotes = false;  // the page with the most votes (per root of its size)
        std::vector<VotePair> votes;
        std::vector<VotePair> agreeing;  // those of its votes that agree on the pose
    };
    // A page-shaped homography found in this frame: where other pages are looked for.
    struct FoundPose {
        cv::Matx33d pageToFrame;
        int target = -1;
    };
    // What matching one page in full came to.
    enum class Verdict {
        NoPose,      // no page-shaped homography
        Unsettled,   // one, but the later checks failed: a steep or blurred page, or none
        NotThisPage, // a good pose, and the page's own picture is not what is there (or the
                     // frame does not show what tells it from a rival)
        Found,
    };

    // Takes the frame and the pages to skip, and finds the candidates of its own features;
    // false when there is nothing to search.
    bool LookHeadOn(const cv::Mat& gray, std::span<const int> skip);
    // The pages the current features vote for, up to `count`, into candidates_, ranked by how
    // well their votes agree on a pose.
    void FindCandidates(int count);
    std::optional<Detection> VerifyCandidates();
    // With `seed`, the page is looked for at that pose only; without, from blind matches, or
    // when they are too few, from the votes that agree on a pose (`agreeing`).
    Verdict Verify(int target, const cv::Matx33d* seed, Detection& found, std::span<const VotePair> agreeing = {});
    // Whether the page's picture is what the frame shows there.
    bool Agrees(const Agreement& a) const;
    // What the frame shows where the page differs from its rivals: the page (kHolds), one of
    // them (its place in rivals_[target]), or neither clearly (kUnseen).
    static constexpr int kHolds = -1, kUnseen = -2;
    int RivalShown(int target, const cv::Matx33d& pageToFrame);
    // How many of the candidate's votes land near where `pageToFrame` puts them.
    int Support(const Candidate& c, const cv::Matx33d& pageToFrame) const;
    // Notes what a head-on verdict on `c` (`best`: the candidate ranked first) says about
    // looking again slanted.
    void NoteForSlant(const Candidate& c, Verdict verdict, bool best);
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
    std::vector<std::unique_ptr<PageAppearance>> appearance_;
    std::vector<std::vector<Rival>> rivals_;  // per page

    // Per-frame buffers, kept between frames.
    FrameLevels levels_;
    std::vector<cv::KeyPoint> keypoints_;
    cv::Mat descriptors_;
    std::vector<int> votes_, voted_;
    std::vector<Candidate> candidates_;
    size_t candidateCount_ = 0;  // in use, of candidates_
    std::vector<int> slotOf_;    // per page: its place in candidates_, or -1
    std::vector<std::pair<int, VotePair>> votePairs_;  // page, vote
    PoseVotes poseVotes_;
    HomographyFit fit_;
    std::vector<uint8_t> fitInliers_;
    std::vector<FoundPose> poses_;
    std::vector<std::pair<int, Quad>> turnedDown_;  // pages turned down this frame, where
    // A rival the frame showed rather than the page matched, at the page's pose: matched next.
    std::optional<FoundPose> shownRival_;
    std::vector<int> rivalsTried_;
    // Whether and how to look again slanted, from what the head-on look found.
    enum class Slant { None, Every, Along };
    Slant slant_ = Slant::None;
    double slantAlong_ = 0;  // radians, the frame direction to stretch along
    int seedInliers_ = 0;   // of the last first homography tried
    cv::Matx33d lastPose_;  // of the last page unsettled or turned down
    bool headOn_ = true;
    int fullMatches_ = 0;   // this frame's
    int farMatches_ = 0;    // this frame's
    bool farOnly_ = false;  // Verify places the page by its far features alone
    int slantedLooks_ = 0;
    std::vector<float> voteScale_;  // per page
    std::vector<DescriptorIndex::PageHit> near_;
    std::vector<uint8_t> skip_;
    bool skipping_ = false;
    std::vector<cv::Point2f> pagePoints_, framePoints_, hull_, hullCorners_;
    PageView view_, refinedView_;
};

}  // namespace lp::vision

#include "platform/ar/vision/detector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "platform/ar/vision/target_builder.h"

namespace lp::vision {
namespace {

// The page's shorter axis against its longer where `pageToFrame` shows its middle: about
// cos(tilt) for a page seen tilted; and the frame direction it is squeezed along, in radians.
double Foreshortening(const cv::Matx33d& pageToFrame, const std::vector<cv::Point2f>& visible, double& squeezedAlong) {
    cv::Point2f middle(0, 0);
    for (const cv::Point2f& p : visible) middle += p;
    if (!visible.empty()) middle *= 1.f / float(visible.size());
    const cv::Matx33d& h = pageToFrame;
    const double w = Depth(h, middle);
    const cv::Point2f at = Apply(h, middle);
    // The homography's derivative there.
    const cv::Matx22d j((h(0, 0) - at.x * h(2, 0)) / w, (h(0, 1) - at.x * h(2, 1)) / w,
                        (h(1, 0) - at.y * h(2, 0)) / w, (h(1, 1) - at.y * h(2, 1)) / w);
    cv::Matx22d u, vt;
    cv::Matx21d s;
    cv::SVD::compute(j, s, u, vt);
    squeezedAlong = std::atan2(u(1, 1), u(0, 1));
    return s(0) > 0 ? s(1) / s(0) : 0;
}

// Puts the page's far features after all the others, each part in its order; returns how
// many come before them.
int FarLast(TargetRecord& t) {
    std::vector<int> order(t.keypoints.size());
    std::iota(order.begin(), order.end(), 0);
    const auto far = std::stable_partition(order.begin(), order.end(), [&](int i) { return !IsFar(t.keypoints[size_t(i)]); });
    const int close = int(far - order.begin());
    if (std::is_sorted(order.begin(), order.end()) || t.descriptors.rows != int(t.keypoints.size())) return close;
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

void Detector::Add(const TargetDatabase& db) { Add(TargetDatabase(db)); }

void Detector::Add(TargetDatabase&& db) {
    for (const TargetRecord& t : db.targets) {
        if (t.descriptors.empty()) continue;
        if (t.descriptors.type() != CV_8U || t.descriptors.cols != DescriptorIndex::kDescriptorBytes)
            throw std::invalid_argument("page '" + t.name + "': descriptors are not 32-byte binary rows");
        if (size_t(t.descriptors.rows) != t.keypoints.size())
            throw std::invalid_argument("page '" + t.name + "': descriptor and keypoint counts differ");
    }
    for (const TargetRecord& t : db.targets)
        for (const Rival& r : t.rivals)
            if (r.page < 0 || size_t(r.page) >= db.targets.size() || &db.targets[size_t(r.page)] == &t)
                throw std::invalid_argument("page '" + t.name + "': a rival that is no other page of its book");
    if (db.targets.empty()) return;
    const size_t first = targets_.size();
    for (TargetRecord& t : db.targets) {
        farFrom_.push_back(FarLast(t));
        int coarsest = 0;
        for (int i = 0; i < farFrom_.back(); ++i) coarsest = std::max(coarsest, t.keypoints[size_t(i)].octave);
        closeSize_.push_back(float(FeatureSpan(t, coarsest)));
        targets_.push_back(std::move(t));
    }
    // A book's rivals are its own pages: numbered here after the pages loaded before it.
    rivals_.resize(targets_.size());
    for (size_t t = first; t < targets_.size(); ++t) {
        rivals_[t] = targets_[t].rivals;
        for (Rival& r : rivals_[t]) r.page += int(first);
    }
    for (size_t t = first; t < targets_.size(); ++t) index_.Add(int(t), targets_[t]);
    index_.Build(&db.indexKeys);
    appearance_.resize(targets_.size());
    // What two books show alike tells neither apart; a page marked anew is judged afresh.
    for (const int e : index_.SharedWithEarlierBooks(kSharedDistance)) {
        const DescriptorIndex::Entry entry = index_.entry(e);
        cv::KeyPoint& k = targets_[size_t(entry.target)].keypoints[size_t(entry.keypoint)];
        if (!Votes(k)) continue;
        k.class_id = kSharedFeature;
        if (options_.index.skipShared) index_.Mute(e);
        appearance_[size_t(entry.target)].reset();
    }
    votes_.assign(targets_.size(), 0);
    slotOf_.assign(targets_.size(), -1);
    voteScale_.clear();
    for (int close : farFrom_) voteScale_.push_back(1.f / std::sqrt(float(std::max(1, close))));
}

void Detector::Clear() {
    targets_.clear();
    farFrom_.clear();
    closeSize_.clear();
    appearance_.clear();
    rivals_.clear();
    votes_.clear();
    slotOf_.clear();
    voteScale_.clear();
    index_.Clear();
}

PageAppearance& Detector::Appearance(int target) {
    auto& a = appearance_[size_t(target)];
    if (!a) {
        a = std::make_unique<PageAppearance>(targets_[size_t(target)]);
        for (const Rival& r : rivals_[size_t(target)]) a->AddRival(targets_[size_t(r.page)], r.toPage);
    }
    return *a;
}

std::optional<Detection> Detector::Detect(const cv::Mat& gray, Looks looks) { return Detect(gray, {}, looks); }

std::optional<Detection> Detector::Detect(const cv::Mat& gray, std::span<const int> skip, Looks looks) {
    fullMatches_ = looks == Looks::OneSlant ? options_.liveFullMatches : options_.fullMatches;
    farMatches_ = looks == Looks::OneSlant ? options_.liveFarMatches : options_.farMatches;
    if (!LookHeadOn(gray, skip)) return std::nullopt;
    if (auto found = VerifyCandidates()) return found;
    const int directions = options_.slantDirections;
    // A camera shows the page again: it looks again only along a squeeze it has seen.
    const bool live = looks == Looks::OneSlant;
    // Among many pages a steep page's few head-on votes are drowned, and nothing marks it: a
    // still picture of a large book is looked at slanted whenever a page drew votes.
    if (!live && slant_ == Slant::None && candidateCount_ > 0 && int(targets_.size()) >= options_.slantAlwaysFrom)
        slant_ = Slant::Every;
    if (slant_ == Slant::None || (live && slant_ != Slant::Along) || directions <= 0) return std::nullopt;

    // Seen straighter, a steep page's features describe like its own. Pages already turned down
    // are tried again: the frame's features are new, not the pages. A pose found says which way
    // the page is squeezed; without one every way is tried (a camera: one a frame, in turn).
    headOn_ = false;
    // A still picture: every direction, the squeeze seen first (when one was); a camera: the
    // next direction in turn.
    const double first = slant_ == Slant::Along ? std::round(slantAlong_ / (CV_PI / directions)) : 0;
    const int looksLeft = live ? 1 : directions;
    for (int i = 0; i < looksLeft; ++i) {
        double angle = CV_PI * (first + i) / directions;
        if (live) {
            angle = CV_PI * nextSlant_ / directions;
            nextSlant_ = (nextSlant_ + 1) % directions;
        }
        slanted_.Extract(extractor_, gray, angle, options_.slantStretch, keypoints_, descriptors_);
        ++slantedLooks_;
        FindCandidates(options_.slantCandidates);
        if (auto found = VerifyCandidates()) return found;
    }
    return std::nullopt;
}

void Detector::DetectAll(const cv::Mat& gray, std::span<const int> skip, size_t maxPages, std::vector<Detection>& found) {
    found.clear();
    if (!LookHeadOn(gray, skip)) return;
    const auto known = [&](int target) {
        return std::any_of(found.begin(), found.end(), [&](const Detection& d) { return d.target == target; });
    };
    for (size_t i = 0; i < candidateCount_; ++i) {
        if (known(candidates_[i].target)) continue;
        Detection d;
        if (Verify(candidates_[i].target, nullptr, d, candidates_[i].agreeing) == Verdict::Found) found.push_back(d);
        // A rival the frame shows instead, at the pose of the page it was mistaken for.
        if (const std::optional<FoundPose> rival = std::exchange(shownRival_, std::nullopt);
            rival && !known(rival->target) && Verify(rival->target, &rival->pageToFrame, d) == Verdict::Found)
            found.push_back(d);
    }
    std::sort(found.begin(), found.end(), [](const Detection& a, const Detection& b) { return a.inliers > b.inliers; });
    if (found.size() > maxPages) found.resize(maxPages);
}

bool Detector::LookHeadOn(const cv::Mat& gray, std::span<const int> skip) {
    candidateCount_ = 0;
    poses_.clear();
    turnedDown_.clear();
    slant_ = Slant::None;
    slantedLooks_ = 0;
    headOn_ = true;
    shownRival_.reset();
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
    FindCandidates(options_.candidates);
    return true;
}

void Detector::FindCandidates(int count) {
    candidateCount_ = 0;
    matcher_.SetFrame(keypoints_, descriptors_, levels_.size());
    votePairs_.clear();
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
            votePairs_.push_back({hit.page, {i, index_.entry(hit.entry).keypoint}});
        }
    }
    // A page with many features draws more chance votes: pages rank by votes per square root
    // of their feature count.
    std::sort(voted_.begin(), voted_.end(), [&](int a, int b) {
        return float(votes_[size_t(a)]) * voteScale_[size_t(a)] > float(votes_[size_t(b)]) * voteScale_[size_t(b)];
    });
    for (int t : voted_) {
        if (int(candidateCount_) < count && votes_[size_t(t)] >= options_.minVotes) {
            if (candidates_.size() <= candidateCount_) candidates_.emplace_back();
            Candidate& c = candidates_[candidateCount_];
            c.target = t;
            c.mostVotes = candidateCount_ == 0;
            c.votes.clear();
            slotOf_[size_t(t)] = int(candidateCount_++);
        }
        votes_[size_t(t)] = 0;
    }
    voted_.clear();
    for (const auto& [page, pair] : votePairs_)
        if (const int slot = slotOf_[size_t(page)]; slot >= 0) candidates_[size_t(slot)].votes.push_back(pair);
    for (size_t i = 0; i < candidateCount_; ++i) {
        Candidate& c = candidates_[i];
        slotOf_[size_t(c.target)] = -1;
        c.evidence = poseVotes_.Largest(headOn_ ? keypoints_ : slanted_.stretchedKeypoints(), targets_[size_t(c.target)], c.votes,
                                        &c.agreeing);
    }
    // Votes that agree on a pose, spread over the page rather than on one small patch of it,
    // rank first; the vote count breaks ties.
    const auto score = [&](const Candidate& c) {
        return double(c.evidence.votes) * std::min(1.0, c.evidence.spread / options_.strongSpread);
    };
    std::stable_sort(candidates_.begin(), candidates_.begin() + long(candidateCount_),
                     [&](const Candidate& a, const Candidate& b) { return score(a) > score(b); });
}

int Detector::Support(const Candidate& c, const cv::Matx33d& pageToFrame) const {
    const TargetRecord& page = targets_[size_t(c.target)];
    const float r2 = options_.poseSupportPixels * options_.poseSupportPixels;
    int n = 0;
    for (const VotePair& v : c.votes) {
        const cv::Point2f p = page.keypoints[size_t(v.page)].pt;
        if (!(Depth(pageToFrame, p) > 0)) continue;
        const cv::Point2f d = Apply(pageToFrame, p) - keypoints_[size_t(v.frame)].pt;
        n += d.x * d.x + d.y * d.y <= r2;
    }
    return n;
}

std::optional<Detection> Detector::VerifyCandidates() {
    Detection found;
    rivalsTried_.clear();
    // A rival the frame showed instead of the page matched, at that page's pose; once a frame.
    const auto rivalShown = [&] {
        for (std::optional<FoundPose> rival; (rival = std::exchange(shownRival_, std::nullopt));) {
            if (std::find(rivalsTried_.begin(), rivalsTried_.end(), rival->target) != rivalsTried_.end()) continue;
            rivalsTried_.push_back(rival->target);
            if (Verify(rival->target, &rival->pageToFrame, found) == Verdict::Found) return true;
        }
        return false;
    };
    int farMatches = farMatches_;
    for (size_t i = 0; i < candidateCount_; ++i) {
        const Candidate& c = candidates_[i];
        const bool strong = c.evidence.votes >= options_.strongVotes && c.evidence.spread >= options_.strongSpread;
        if (int(i) < fullMatches_ || strong || c.mostVotes) {
            const Verdict v = Verify(c.target, nullptr, found, c.agreeing);
            if (v == Verdict::Found || rivalShown()) return found;
            NoteForSlant(c, v, i == 0);
            // Turned down where its own matches put it: the pose was good, the page not.
            if (v == Verdict::NotThisPage) continue;
        } else if (headOn_ && farMatches-- > 0) {
            farOnly_ = true;
            const Verdict v = Verify(c.target, nullptr, found);
            farOnly_ = false;
            if (v == Verdict::Found || rivalShown()) return found;
            if (v == Verdict::NotThisPage) continue;
        }
        // At a pose found for another page, where the page's votes also point: pages of one book
        // share their furniture, and often more, and a steep page may not give its own. A pose
        // is not that page's own.
        for (const FoundPose& pose : poses_) {
            if (pose.target == c.target || Support(c, pose.pageToFrame) < options_.poseSupport) continue;
            const cv::Matx33d seed = pose.pageToFrame;
            const Verdict v = Verify(c.target, &seed, found);
            if (v == Verdict::Found || rivalShown()) return found;
            if (v == Verdict::NotThisPage) break;
        }
    }
    return std::nullopt;
}

int Detector::RivalShown(int target, const cv::Matx33d& pageToFrame) {
    PageAppearance& appearance = Appearance(target);
    const auto clearly = [&](int a, int b) { return a >= options_.minDifferences && a >= options_.minDifferenceShare * (a + b); };
    for (size_t k = 0; k < appearance.rivalCount(); ++k) {
        const Distinction d = appearance.Distinguish(levels_, pageToFrame, k);
        if (clearly(d.theirs, d.mine)) return int(k);
        if (!clearly(d.mine, d.theirs)) return kUnseen;
    }
    return kHolds;
}

bool Detector::Agrees(const Agreement& a) const {
    return a.cells >= options_.minAgreementCells && a.share() >= options_.minAgreement &&
           a.hidden <= options_.maxHidden * (a.cells + a.hidden) && a.distinctive >= options_.minDistinctiveCells &&
           a.distinctive >= options_.minDistinctiveAgreement * a.distinctiveCells;
}

void Detector::NoteForSlant(const Candidate& c, Verdict verdict, bool best) {
    if (!headOn_ || slant_ == Slant::Along) return;
    switch (verdict) {
    case Verdict::Unsettled:
    case Verdict::NotThisPage: {
        // A page-shaped pose that did not hold, or that the page's picture did not match, seen
        // steeply: stretched along its squeeze the page may show what it is.
        double along = 0;
        if (Foreshortening(lastPose_, view_.visible, along) < options_.slantForeshortening) {
            slant_ = Slant::Along;
            slantAlong_ = along - CV_PI * std::floor(along / CV_PI);
        }
        break;
    }
    case Verdict::NoPose: {
        // Votes that agree on a pose, and blind matches that nearly make one, or votes that
        // agree strongly: a page is there, seen too steeply to be matched head-on.
        const bool strong = c.evidence.votes >= options_.strongVotes && c.evidence.spread >= options_.strongSpread;
        if (best && c.evidence.votes >= options_.slantVotes && c.evidence.spread >= options_.slantSpread &&
            (seedInliers_ >= options_.slantSeedInliers || strong))
            slant_ = Slant::Every;
        break;
    }
    case Verdict::Found: break;
    }
}

Detector::Verdict Detector::Verify(int target, const cv::Matx33d* seed, Detection& found, std::span<const VotePair> agreeing) {
    const TargetRecord& page = targets_[size_t(target)];
    const cv::Size frame = levels_.size();
    PageView& view = view_;
    cv::Matx33d h;
    int inliers = 0;
    seedInliers_ = 0;
    const auto fit = [&](double pixels) {
        inliers = fit_.Fit(pagePoints_, framePoints_, {.pixels = pixels, .maxHypotheses = 2000, .confidence = 0.995}, h,
                           fitInliers_);
        if (inliers == 0) return 0;
        for (size_t i = 0; i < fitInliers_.size(); ++i)
            if (fitInliers_[i]) {
                FaceCamera(h, pagePoints_[i]);
                break;
            }
        return inliers;
    };
    // The page features guided matching looks for: those of the page as seen close up, unless
    // its far features placed it.
    const int farFrom = farFrom_[size_t(target)], features = page.descriptors.rows;
    cv::Range rows(0, farFrom);
    if (seed) {
        h = *seed;
    } else {
        // A first homography from the blind matches: against the close features, and only when
        // they place nothing, against the far ones.
        const auto plausible = [&](int fitted) {
            return fitted >= options_.minSeedInliers &&
                   PlausiblePage(h, page.imageWidth, page.imageHeight, frame, view, options_.seedQuad);
        };
        const auto placed = [&](cv::Range from) {
            matcher_.MatchAll(page, from, options_.ratio, options_.maxDistance, pagePoints_, framePoints_);
            return plausible(int(pagePoints_.size()) >= 4 ? fit(options_.ransacPixels) : 0);
        };
        const auto small = [&] {
            // Far features only place a page too small for its close ones.
            const double scale = std::sqrt(view.visibleArea / std::max(1e-9, PolygonArea(view.visible)));
            return scale * closeSize_[size_t(target)] <= options_.farLargest * FeatureExtractor::kPatchSize;
        };
        bool close = !farOnly_ && placed(rows);
        seedInliers_ = inliers;  // what the close features came to tells a steep page
        // A page of repeated strokes (line art, a sky of stars) leaves the ratio test few blind
        // matches; the votes that agree on its pose are matches already, if rough ones (the
        // guided rounds look seedRadius around).
        if (!close && !farOnly_ && int(agreeing.size()) >= options_.minSeedInliers) {
            pagePoints_.clear();
            framePoints_.clear();
            for (const VotePair& v : agreeing) {
                pagePoints_.push_back(page.keypoints[size_t(v.page)].pt);
                framePoints_.push_back(keypoints_[size_t(v.frame)].pt);
            }
            const int fitted = fit(2 * options_.ransacPixels);
            seedInliers_ = std::max(seedInliers_, fitted);
            close = plausible(fitted);
        }
        if (!close) {
            if (!headOn_ || farFrom == features || !placed(cv::Range(farFrom, features)) || !small())
                return Verdict::NoPose;
            rows = cv::Range(0, features);
        }
    }
    const auto unsettled = [&] {
        lastPose_ = h;
        return Verdict::Unsettled;
    };

    // Every page keypoint looked for where it should land, twice: the blind matches often hold
    // one part of the page only, so the first homography is rough far from them.
    for (int round = 0; round < options_.guidedRounds; ++round) {
        const float radius = round + 1 < options_.guidedRounds ? options_.seedRadius : options_.guidedRadius;
        if (matcher_.MatchNear(page, rows, h, radius, options_.maxDistance, pagePoints_, framePoints_) < options_.minInliers ||
            fit(0.5 * options_.ransacPixels) < options_.minInliers)
            return seed ? Verdict::NoPose : unsettled();
    }
    if (!PlausiblePage(h, page.imageWidth, page.imageHeight, frame, view, options_.quad))
        return seed ? Verdict::NoPose : unsettled();

    // The inliers must not all sit in one small patch of the page in view.
    hull_.clear();
    for (size_t i = 0; i < framePoints_.size(); ++i)
        if (fitInliers_[i]) hull_.push_back(framePoints_[i]);
    cv::convexHull(hull_, hullCorners_);
    if (cv::contourArea(hullCorners_) < options_.minInlierSpread * view.visibleArea)
        return seed ? Verdict::NoPose : unsettled();
    if (!seed) poses_.push_back({h, target});
    // Turned down there already in this frame (a slanted look finds the same pose again).
    const auto near = [&](const Quad& q) {
        for (size_t k = 0; k < 4; ++k)
            if (cv::norm(q[k] - view.corners[k]) > options_.samePosePixels) return false;
        return true;
    };
    for (const auto& [turned, corners] : turnedDown_)
        if (turned == target && near(corners)) return Verdict::NotThisPage;

    // Pulled onto the frame's pixels, then the page's picture against the frame's.
    PageAppearance& appearance = Appearance(target);
    const Quad guidedCorners = view.corners;
    const auto notThisPage = [&] {
        lastPose_ = h;
        turnedDown_.emplace_back(target, guidedCorners);
        return Verdict::NotThisPage;
    };
    // Not one of the page's own cells looks anything like it, even before the pose is pulled
    // onto the frame's pixels: no refining will make it so.
    const Agreement rough = appearance.Compare(levels_, h);
    if (rough.distinctive == 0) return notThisPage();
    // One pass to judge by; a page that passes is pulled on once more for its corners.
    const auto refine = [&] {
        cv::Matx33d refined = h;
        if (!appearance.Refine(levels_, refined, 1) ||
            !PlausiblePage(refined, page.imageWidth, page.imageHeight, frame, refinedView_, options_.quad))
            return false;
        h = refined;
        std::swap(view, refinedView_);
        return true;
    };
    const bool refined = refine();
    const Agreement agreement = appearance.Compare(levels_, h);
    if (!Agrees(agreement)) return notThisPage();
    if (refined) {
        const cv::Matx33d once = h;
        const PageView onceView = view;
        if (refine() && !Agrees(appearance.Compare(levels_, h))) {
            h = once;
            view = onceView;
        }
    }
    // A page whose rival would fit as well is not told apart from it: neither is reported. A
    // rival the frame shows instead is matched at this pose next, unless it is to be skipped
    // (it is shown all the same, so this page is not).
    if (const int shown = RivalShown(target, h); shown != kHolds) {
        if (shown >= 0 && !(skipping_ && skip_[size_t(rivals_[size_t(target)][size_t(shown)].page)])) {
            const Rival& r = rivals_[size_t(target)][size_t(shown)];
            cv::Point2f middle(0, 0);
            for (const cv::Point2f& p : view.visible) middle += p;
            middle *= 1.f / float(std::max<size_t>(1, view.visible.size()));
            FoundPose pose{h * r.toPage, r.page};
            FaceCamera(pose.pageToFrame, Apply(r.toPage.inv(), middle));
            shownRival_ = pose;
        }
        return notThisPage();
    }

    found.target = target;
    found.corners = view.corners;
    found.wholePage = view.wholePage;
    found.homography = h;
    found.inliers = inliers;
    return Verdict::Found;
}

}  // namespace lp::vision

#pragma once
// PoseVotes: how many of a page's votes agree on where the page is. Each vote pairs a frame
// feature with the page feature it found nearest; the two keypoints' angles and sizes then say
// how the page is turned and scaled, and with their positions where its centre lies in the
// frame. Chance votes point everywhere; a page in view gathers many in one place. Counting them
// in coarse bins (each vote in the two nearest of each) costs microseconds, where matching a
// page in full costs milliseconds: the detector ranks its candidates by it and matches only
// the best in full.
#include <opencv2/core.hpp>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/ar/vision/target_record.h"

namespace lp::vision {

struct VotePair {
    int frame = -1;  // frame keypoint
    int page = -1;   // page keypoint
};

struct PoseCluster {
    int votes = 0;      // votes that agree on one pose of the page
    double spread = 0;  // the hull of their page keypoints, against the page's area
};

class PoseVotes {
public:
    // `frame`: the keypoints the pairs name, in pixels where their angles and sizes hold. With
    // `agreeing`, the pairs that agree are put there.
    PoseCluster Largest(const std::vector<cv::KeyPoint>& frame, const TargetRecord& page, std::span<const VotePair> pairs,
                        std::vector<VotePair>* agreeing = nullptr);

private:
    std::vector<std::pair<uint64_t, int>> keys_;  // bin, pair
    std::vector<cv::Point2f> points_, hull_;
};

}  // namespace lp::vision

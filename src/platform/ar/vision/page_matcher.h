#pragma once
// PageMatcher: matches one camera frame's features against one page's. Blind — every frame
// feature against every page feature, kept when clearly nearer than anything elsewhere on the
// page — for a first homography; or guided — each page keypoint looked for only near where a
// homography says it lands, which finds far more matches for a better homography.
#include <opencv2/core.hpp>

#include <vector>

#include "platform/ar/vision/target_record.h"

namespace lp::vision {

class PageMatcher {
public:
    // The frame's features; they must stay unchanged while the matcher is used.
    void SetFrame(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors, cv::Size frame);

    // Every frame feature whose nearest page feature is within `maxDistance` bits and nearer
    // than `ratio` × the nearest elsewhere on the page. Fills the pairs' page and frame
    // positions; returns how many.
    int MatchAll(const TargetRecord& target, float ratio, int maxDistance, std::vector<cv::Point2f>& pagePoints,
                 std::vector<cv::Point2f>& framePoints) {
        return MatchAll(target, cv::Range(0, target.descriptors.rows), ratio, maxDistance, pagePoints, framePoints);
    }
    // The same against the page features `rows` only.
    int MatchAll(const TargetRecord& target, cv::Range rows, float ratio, int maxDistance,
                 std::vector<cv::Point2f>& pagePoints, std::vector<cv::Point2f>& framePoints);

    // Each page keypoint landing in view (`pageToFrame` facing the camera) paired with the closest-described frame keypoint
    // within `radius` pixels of where it lands (no farther than `maxDistance` bits).
    int MatchNear(const TargetRecord& target, const cv::Matx33d& pageToFrame, float radius, int maxDistance,
                  std::vector<cv::Point2f>& pagePoints, std::vector<cv::Point2f>& framePoints) const {
        return MatchNear(target, cv::Range(0, int(target.keypoints.size())), pageToFrame, radius, maxDistance, pagePoints,
                         framePoints);
    }
    // The same for the page keypoints `rows` only.
    int MatchNear(const TargetRecord& target, cv::Range rows, const cv::Matx33d& pageToFrame, float radius, int maxDistance,
                  std::vector<cv::Point2f>& pagePoints, std::vector<cv::Point2f>& framePoints) const;

private:
    static constexpr int kBin = 8;  // frame pixels per lookup bin

    const std::vector<cv::KeyPoint>* keypoints_ = nullptr;
    cv::Mat descriptors_;
    cv::Size frame_;
    int binCols_ = 0, binRows_ = 0;
    std::vector<int> binStart_, binned_, fill_;
    std::vector<uint64_t> pageWords_;  // the page's descriptors in blocks, for MatchAll
};

}  // namespace lp::vision

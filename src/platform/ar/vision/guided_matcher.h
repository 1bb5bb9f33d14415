#pragma once
// GuidedMatcher: once a homography says where a page lies in the frame, each of the page's
// keypoints is looked for only near where it should land. That brings in far more matches
// than the first blind search, for a better homography and a truer count of inliers.
#include <opencv2/core.hpp>

#include <vector>

#include "platform/ar/vision/target_record.h"

namespace lp::vision {

class GuidedMatcher {
public:
    // The frame's features; they must stay unchanged while Match is used.
    void SetFrame(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors, cv::Size frame);

    // Pairs each page keypoint landing in view with the closest-described frame keypoint within
    // `radius` pixels of where it lands (no farther than `maxDistance` bits). Fills the pairs'
    // page and frame positions; returns how many.
    int Match(const TargetRecord& target, const cv::Matx33d& pageToFrame, float radius, int maxDistance,
              std::vector<cv::Point2f>& pagePoints, std::vector<cv::Point2f>& framePoints) const;

private:
    static constexpr int kBin = 8;  // frame pixels per lookup bin

    const std::vector<cv::KeyPoint>* keypoints_ = nullptr;
    cv::Mat descriptors_;
    cv::Size frame_;
    int binCols_ = 0, binRows_ = 0;
    std::vector<int> binStart_, binned_, fill_;
};

}  // namespace lp::vision

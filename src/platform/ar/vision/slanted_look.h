#pragma once
// SlantedLook: a camera frame's features as if the camera had seen the page straighter. A
// steeply tilted page is squeezed along its tilt, and its features then describe unlike the
// page's own; stretching the frame back along that direction undoes most of it.
#include <opencv2/core.hpp>

#include <vector>

#include "platform/ar/vision/features.h"

namespace lp::vision {

class SlantedLook {
public:
    // The features of `gray` stretched by `stretch` along the frame direction `angle` (radians
    // from the x axis, y down), keypoints put back into `gray`'s pixels; their angles and sizes
    // are as the stretched picture has them.
    void Extract(FeatureExtractor& extractor, const cv::Mat& gray, double angle, double stretch,
                 std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors);
    // The last look's keypoints where the stretched picture has them: where their angles and
    // sizes hold.
    const std::vector<cv::KeyPoint>& stretchedKeypoints() const { return stretched_; }

private:
    // Kept between frames: the same frame size and stretch give the same map.
    struct Stretch {
        cv::Size frame;
        double angle = 0, by = 0;
        cv::Matx23d toStretched, back;
        cv::Size size;
        cv::Mat inside;  // where the frame lies in the stretched picture, clear of its edge
    };
    const Stretch& Prepare(cv::Size frame, double angle, double stretch);

    std::vector<Stretch> stretches_;
    cv::Mat picture_;
    std::vector<cv::KeyPoint> stretched_;
};

}  // namespace lp::vision

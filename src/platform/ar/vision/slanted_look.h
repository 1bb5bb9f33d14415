#pragma once
// SlantedLook: a camera frame's features as if the camera had seen the page straighter. A
// steeply tilted page is squeezed along its tilt, and its features then describe unlike the
// page's own; stretching the frame back along that direction undoes most of it. The tilt's
// direction is not known, so a frame is stretched along one of a few directions at a time.
#include <opencv2/core.hpp>

#include <vector>

#include "platform/ar/vision/features.h"

namespace lp::vision {

class SlantedLook {
public:
    // The features of `gray` stretched by `stretch` along direction `direction` of `directions`
    // (spread over half a turn), keypoints put back into `gray`'s pixels.
    void Extract(FeatureExtractor& extractor, const cv::Mat& gray, double stretch, int direction, int directions,
                 std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors);

private:
    // Per direction, kept between frames: the same frame size and stretch give the same map.
    struct Stretch {
        cv::Size frame;
        double by = 0;
        int directions = 0;
        cv::Matx23d toStretched, back;
        cv::Size size;
        cv::Mat inside;  // where the frame lies in the stretched picture, clear of its edge
        cv::Mat picture;
    };
    Stretch& Prepare(cv::Size frame, double stretch, int direction, int directions);

    std::vector<Stretch> stretches_;
};

}  // namespace lp::vision

#pragma once
// FeatureExtractor: the keypoints and binary descriptors of a grey picture, the same for page
// images (when a book's data is built) and camera frames. ORB over a scale pyramid; the
// keypoints are spread over a grid so a page seen only in part still has features on it.
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

namespace lp::vision {

struct FeatureOptions {
    int maxFeatures = 1000;
    int levels = 8;
    float scaleFactor = 1.2f;
    // Low enough that a blurred or dim page still gives corners; the best are kept anyway.
    int fastThreshold = 12;
    // A picture that does not fill maxFeatures at fastThreshold (a photograph printed dim, seen
    // through a soft lens) is looked at again at this lower threshold; 0: never.
    int sparseFastThreshold = 0;
    // Grid for spreading: each cell first gets its share of the strongest keypoints.
    int gridColumns = 8, gridRows = 6;
    // Candidates asked of the detector per kept keypoint.
    float oversample = 2.f;
};

class FeatureExtractor {
public:
    // Pixels across the patch a descriptor sums up at the finest level (the keypoint's size
    // there), and the margin kept clear of the picture's edge.
    static constexpr int kPatchSize = 31;

    explicit FeatureExtractor(const FeatureOptions& options = {});

    const FeatureOptions& options() const { return options_; }

    // Fills `keypoints` and `descriptors` (one CV_8U row of 32 bytes per keypoint). `gray`
    // is 8-bit single channel; `mask` (optional) limits where keypoints are looked for.
    void Extract(const cv::Mat& gray, std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors,
                 const cv::Mat& mask = cv::Mat());

private:
    void Spread(const cv::Size& size, std::vector<cv::KeyPoint>& keypoints);

    FeatureOptions options_;
    cv::Ptr<cv::ORB> orb_;
    std::vector<cv::KeyPoint> candidates_;
    std::vector<int> order_, cellCount_;
    std::vector<unsigned char> taken_;
};

}  // namespace lp::vision

#pragma once
// HomographyFit: a robust homography from point pairs, by RANSAC as OpenCV's findHomography
// does it (the same minimal samples, inlier test, number of hypotheses and refinement of the
// best one), but with each hypothesis made in closed form and scored without allocating: about
// ten times cheaper, which matters most where most pairs are wrong, as on a frame showing no
// page, where every hypothesis is tried. Hypotheses that mirror the points are dropped at once:
// a printed page is never seen mirrored.
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace lp::vision {

class HomographyFit {
public:
    struct Options {
        double pixels = 3;        // reprojection error in `to` pixels: farther is an outlier
        int maxHypotheses = 2000;
        double confidence = 0.995;
    };

    // Fits `from` → `to` (the same length). On success fills `h`, `inliers` (one flag per pair,
    // under the best hypothesis) and returns their count; 0 when no hypothesis was found.
    int Fit(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to, const Options& options,
            cv::Matx33d& h, std::vector<uint8_t>& inliers);

private:
    int Score(const cv::Matx33d& h, double pixels2, int toBeat);

    const std::vector<cv::Point2f>* from_ = nullptr;
    const std::vector<cv::Point2f>* to_ = nullptr;
    std::vector<cv::Point2f> keptFrom_, keptTo_;
};

}  // namespace lp::vision

#include "platform/ar/vision/slanted_look.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace lp::vision {

void SlantedLook::Extract(FeatureExtractor& extractor, const cv::Mat& gray, double stretch, int direction, int directions,
                          std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors) {
    // Rotate the direction onto x, stretch x, rotate back.
    const double angle = CV_PI * direction / std::max(1, directions);
    const double c = std::cos(angle), s = std::sin(angle);
    const cv::Matx22d turn(c, s, -s, c);
    const cv::Matx22d m = turn.t() * cv::Matx22d(stretch, 0, 0, 1) * turn;

    // The stretched frame's corners give the picture's size and where it starts.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(gray.cols, 0), cv::Point2d(gray.cols, gray.rows),
                                cv::Point2d(0, gray.rows)}) {
        const cv::Vec2d q = m * cv::Vec2d(p.x, p.y);
        minX = std::min(minX, q[0]);
        minY = std::min(minY, q[1]);
        maxX = std::max(maxX, q[0]);
        maxY = std::max(maxY, q[1]);
    }
    const cv::Matx23d toStretched(m(0, 0), m(0, 1), -minX, m(1, 0), m(1, 1), -minY);
    const cv::Size size(int(std::ceil(maxX - minX)), int(std::ceil(maxY - minY)));
    cv::warpAffine(gray, stretched_, toStretched, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));

    // Keypoints only where the frame is, clear of its edge: the edge itself is no feature.
    if (frameMask_.size() != gray.size()) frameMask_ = cv::Mat(gray.size(), CV_8U, cv::Scalar(255));
    cv::warpAffine(frameMask_, inside_, toStretched, size, cv::INTER_NEAREST);
    cv::erode(inside_, inside_, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    extractor.Extract(stretched_, keypoints, descriptors, inside_);

    cv::Matx23d back;
    cv::invertAffineTransform(toStretched, back);
    for (cv::KeyPoint& k : keypoints) {
        const cv::Point2f p = k.pt;
        k.pt = cv::Point2f(float(back(0, 0) * p.x + back(0, 1) * p.y + back(0, 2)),
                           float(back(1, 0) * p.x + back(1, 1) * p.y + back(1, 2)));
    }
}

}  // namespace lp::vision

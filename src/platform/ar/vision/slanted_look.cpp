#include "platform/ar/vision/slanted_look.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace lp::vision {

SlantedLook::Stretch& SlantedLook::Prepare(cv::Size frame, double stretch, int direction, int directions) {
    if (stretches_.size() < size_t(directions)) stretches_.resize(size_t(directions));
    Stretch& s = stretches_[size_t(direction)];
    if (s.frame == frame && s.by == stretch && s.directions == directions) return s;
    s.frame = frame;
    s.by = stretch;
    s.directions = directions;

    // Rotate the direction onto x, stretch x, rotate back.
    const double angle = CV_PI * direction / directions;
    const double c = std::cos(angle), n = std::sin(angle);
    const cv::Matx22d turn(c, n, -n, c);
    const cv::Matx22d m = turn.t() * cv::Matx22d(stretch, 0, 0, 1) * turn;
    // The stretched frame's corners give the picture's size and where it starts.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const cv::Vec2d& p : {cv::Vec2d(0, 0), cv::Vec2d(frame.width, 0), cv::Vec2d(frame.width, frame.height),
                              cv::Vec2d(0, frame.height)}) {
        const cv::Vec2d q = m * p;
        minX = std::min(minX, q[0]);
        minY = std::min(minY, q[1]);
        maxX = std::max(maxX, q[0]);
        maxY = std::max(maxY, q[1]);
    }
    s.toStretched = cv::Matx23d(m(0, 0), m(0, 1), -minX, m(1, 0), m(1, 1), -minY);
    cv::invertAffineTransform(s.toStretched, s.back);
    s.size = cv::Size(int(std::ceil(maxX - minX)), int(std::ceil(maxY - minY)));
    // Keypoints only where the frame is, clear of its edge: the edge itself is no feature.
    cv::warpAffine(cv::Mat(frame, CV_8U, cv::Scalar(255)), s.inside, s.toStretched, s.size, cv::INTER_NEAREST);
    cv::erode(s.inside, s.inside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    return s;
}

void SlantedLook::Extract(FeatureExtractor& extractor, const cv::Mat& gray, double stretch, int direction, int directions,
                          std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors) {
    Stretch& s = Prepare(gray.size(), stretch, direction, std::max(1, directions));
    cv::warpAffine(gray, s.picture, s.toStretched, s.size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    extractor.Extract(s.picture, keypoints, descriptors, s.inside);
    const cv::Matx23d& b = s.back;
    for (cv::KeyPoint& k : keypoints) {
        const cv::Point2f p = k.pt;
        k.pt = cv::Point2f(float(b(0, 0) * p.x + b(0, 1) * p.y + b(0, 2)), float(b(1, 0) * p.x + b(1, 1) * p.y + b(1, 2)));
    }
}

}  // namespace lp::vision

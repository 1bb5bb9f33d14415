#include "platform/ar/vision/slanted_look.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace lp::vision {

const SlantedLook::Stretch& SlantedLook::Prepare(cv::Size frame, double angle, double stretch) {
    for (const Stretch& s : stretches_)
        if (s.frame == frame && s.angle == angle && s.by == stretch) return s;
    // A few directions are asked for, over and over.
    if (stretches_.size() >= 8) stretches_.erase(stretches_.begin());
    Stretch& s = stretches_.emplace_back();
    s.frame = frame;
    s.angle = angle;
    s.by = stretch;

    // The stretch along `angle`, turned so that it leaves the x axis alone (a shear and two
    // scalings): the features are blind to the turn, and the picture then holds the stretched
    // frame with the least blank around it.
    const double c = std::cos(angle), n = std::sin(angle);
    const cv::Matx22d turn(c, n, -n, c);
    const cv::Matx22d m = turn.t() * cv::Matx22d(stretch, 0, 0, 1) * turn;
    const double wide = std::hypot(m(0, 0), m(1, 0));
    const double ex = m(0, 0) / wide, ey = m(1, 0) / wide;
    const double shear = ex * m(0, 1) + ey * m(1, 1), tall = ex * m(1, 1) - ey * m(0, 1);
    const double w = frame.width, h = frame.height;
    if (std::abs(shear) < 1e-9) {
        // A plain resize, whose pixel centres sit half a pixel in.
        s.size = cv::Size(int(std::lround(wide * w)), int(std::lround(tall * h)));
        const double sx = s.size.width / w, sy = s.size.height / h;
        s.toStretched = cv::Matx23d(sx, 0, 0.5 * (sx - 1), 0, sy, 0.5 * (sy - 1));
    } else {
        s.size = cv::Size(int(std::ceil(wide * w + std::abs(shear) * h)), int(std::ceil(tall * h)));
        s.toStretched = cv::Matx23d(wide, shear, -std::min(0.0, shear * h), 0, tall, 0);
    }
    cv::invertAffineTransform(s.toStretched, s.back);
    // Keypoints only where the frame is, clear of its edge: the edge itself is no feature.
    cv::warpAffine(cv::Mat(frame, CV_8U, cv::Scalar(255)), s.inside, s.toStretched, s.size, cv::INTER_NEAREST);
    cv::erode(s.inside, s.inside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    return s;
}

void SlantedLook::Extract(FeatureExtractor& extractor, const cv::Mat& gray, double angle, double stretch,
                          std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors) {
    const Stretch& s = Prepare(gray.size(), angle, stretch);
    if (s.toStretched(0, 1) == 0)
        cv::resize(gray, picture_, s.size, 0, 0, cv::INTER_LINEAR);
    else
        cv::warpAffine(gray, picture_, s.toStretched, s.size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    extractor.Extract(picture_, keypoints, descriptors, s.inside);
    stretched_ = keypoints;
    const cv::Matx23d& b = s.back;
    for (cv::KeyPoint& k : keypoints) {
        const cv::Point2f p = k.pt;
        k.pt = cv::Point2f(float(b(0, 0) * p.x + b(0, 1) * p.y + b(0, 2)), float(b(1, 0) * p.x + b(1, 1) * p.y + b(1, 2)));
    }
}

}  // namespace lp::vision

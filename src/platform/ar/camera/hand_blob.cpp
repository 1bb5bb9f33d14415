/*
 * Models a hand as convex polygons in hand units and places it on a page. The unit shape and its
 * area are worked out on first use and kept in function statics. HandParts then needs just a scale
 * and a centre to transform the points into the caller's vector.
 */
#include "platform/ar/camera/hand_blob.h"

#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace lp::vision {

namespace {

// In hand units (the palm's half-width is 1), y towards the wrist.
struct Ellipse {
    // rx and ry are half-axes. A positive angle leans the fingertip end towards +x, since (0, -1)
    // turns into (sin a, -cos a).
    double cx, cy, rx, ry, angleDegrees;
};
constexpr std::array<Ellipse, 6> kEllipses{{
    {0.0, 0.0, 1.0, 1.15, 0},       // palm
    {-0.68, -1.45, 0.22, 0.62, -6},  // little finger
    {-0.23, -1.70, 0.23, 0.80, -2},  // ring
    {0.23, -1.75, 0.23, 0.82, 2},    // middle
    {0.68, -1.55, 0.22, 0.70, 6},    // index
    {1.15, -0.15, 0.26, 0.62, 38},   // thumb
}};
// The wrist starts at 0.6, inside the palm, which reaches down to 1.15, so no gap opens between
// them.
constexpr double kWristHalfWidth = 0.72, kWristTop = 0.6, kWristBottom = 2.2;
constexpr int kEllipseSides = 28;

std::vector<std::vector<cv::Point2d>> MakeUnitParts() {
    std::vector<std::vector<cv::Point2d>> parts;
    for (const Ellipse& e : kEllipses) {
        std::vector<cv::Point2d>& polygon = parts.emplace_back();
        const double a = e.angleDegrees * CV_PI / 180, ca = std::cos(a), sa = std::sin(a);
        for (int i = 0; i < kEllipseSides; ++i) {
            const double t = 2 * CV_PI * i / kEllipseSides;
            const double x = e.rx * std::cos(t), y = e.ry * std::sin(t);
            polygon.emplace_back(e.cx + ca * x - sa * y, e.cy + sa * x + ca * y);
        }
    }
    parts.push_back({{-kWristHalfWidth, kWristTop}, {kWristHalfWidth, kWristTop}, {kWristHalfWidth, kWristBottom},
                     {-kWristHalfWidth, kWristBottom}});
    return parts;
}

const std::vector<std::vector<cv::Point2d>>& UnitParts() {
    static const std::vector<std::vector<cv::Point2d>> parts = MakeUnitParts();
    return parts;
}

// The area of the unit hand, measured once by drawing it.
double UnitArea() {
    static const double area = [] {
        // At 200 pixels per unit the canvas spans 3.5 units either way from its centre. The hand
        // reaches about 2.6 up and 2.2 down, so nothing is cut off; a larger shape would need a
        // larger canvas.
        constexpr double scale = 200, size = 1400, centre = 700;
        cv::Mat mask = cv::Mat::zeros(static_cast<int>(size), static_cast<int>(size), CV_8U);
        for (const auto& part : UnitParts()) {
            std::vector<cv::Point> points;
            for (const cv::Point2d& p : part) points.emplace_back(cvRound(centre + p.x * scale), cvRound(centre + p.y * scale));
            cv::fillConvexPoly(mask, points, 255);
        }
        // Overlapping parts set the same pixels, so they count once. One square unit is 40000
        // pixels.
        return cv::countNonZero(mask) / (scale * scale);
    }();
    return area;
}

}  // namespace

void HandParts(double fraction, double u, double v, double widthM, double heightM,
               std::vector<std::vector<cv::Point2d>>& parts) {
    if (fraction <= 0) {
        parts.clear();
        return;
    }
    const auto& unit = UnitParts();
    // Area grows with the square of the scale, hence the root: raising fraction from 0.1 to 0.4
    // doubles the hand's width.
    const double scale = std::sqrt(fraction * widthM * heightM / UnitArea());
    // The page's origin is its centre and z grows towards its top: v = 0 gives +heightM / 2. Unit
    // y runs the other way, so it is subtracted below.
    const double cx = (u - 0.5) * widthM, cz = (0.5 - v) * heightM;
    // Sized like the unit hand and overwritten: a steady path allocates nothing.
    parts.resize(unit.size());
    for (size_t i = 0; i < unit.size(); ++i) {
        parts[i].resize(unit[i].size());
        for (size_t j = 0; j < unit[i].size(); ++j) parts[i][j] = {cx + unit[i][j].x * scale, cz - unit[i][j].y * scale};
    }
}

}  // namespace lp::vision

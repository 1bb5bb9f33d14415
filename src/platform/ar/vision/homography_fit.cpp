#include "platform/ar/vision/homography_fit.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace lp::vision {
namespace {

constexpr int kSampleTries = 1000;  // draws for one usable sample before giving up

// The map from the unit square's corners (0,0), (1,0), (1,1), (0,1) to q[0..3]; false when
// three of them are in line.
bool SquareTo(const cv::Point2f* q, cv::Matx33d& m) {
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
    const double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (std::abs(det) < 1e-12) return false;
    const double g = (dx3 * dy2 - dx2 * dy3) / det, h = (dx1 * dy3 - dx3 * dy1) / det;
    m = cv::Matx33d(x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1);
    return true;
}

double Cross(cv::Point2f a, cv::Point2f b, cv::Point2f c) {
    return double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x);
}

// Sine of the angle under which three points are taken to lie in one line: such a sample
// gives no homography worth scoring.
constexpr double kInLine = 0.01;

// Like OpenCV's test of a minimal sample: no three points in line on either side, and every
// triangle of them turning the same way on both sides; mirrored turns are refused too.
bool Consistent(const cv::Point2f* a, const cv::Point2f* b) {
    static constexpr int kTriangles[4][3] = {{0, 1, 2}, {1, 2, 3}, {0, 2, 3}, {0, 1, 3}};
    for (const auto& t : kTriangles) {
        const double ca = Cross(a[t[0]], a[t[1]], a[t[2]]), cb = Cross(b[t[0]], b[t[1]], b[t[2]]);
        const auto inLine = [&](const cv::Point2f* p, double cross) {
            return std::abs(cross) <= kInLine * cv::norm(p[t[1]] - p[t[0]]) * cv::norm(p[t[2]] - p[t[0]]);
        };
        if (inLine(a, ca) || inLine(b, cb) || (ca > 0) != (cb > 0)) return false;
    }
    return true;
}

// OpenCV's bound on the hypotheses still needed, given the share of outliers.
int HypothesesNeeded(double confidence, double outliers, int wanted) {
    const double num = std::log(std::max(1.0 - confidence, DBL_MIN));
    const double base = 1.0 - std::pow(1.0 - std::clamp(outliers, 0.0, 1.0), 4);
    if (base < DBL_MIN) return 0;
    const double denom = std::log(base);
    return denom >= 0 || -num >= wanted * (-denom) ? wanted : int(std::lround(num / denom));
}

// Whether `h` sends `from` within sqrt(pixels2) of `to`.
bool Within(const cv::Matx33d& h, cv::Point2f from, cv::Point2f to, double pixels2) {
    const double x = from.x, y = from.y;
    const double w = h(2, 0) * x + h(2, 1) * y + h(2, 2);
    if (!(w != 0)) return false;
    const double dx = (h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w - to.x;
    const double dy = (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w - to.y;
    return dx * dx + dy * dy <= pixels2;
}

}  // namespace

int HomographyFit::Score(const cv::Matx33d& h, double pixels2, int toBeat) {
    const std::vector<cv::Point2f>& from = *from_;
    const std::vector<cv::Point2f>& to = *to_;
    const int n = int(from.size());
    int count = 0;
    for (int i = 0; i < n; ++i) {
        // Past hope of beating the best: its count no longer matters.
        if (count + (n - i) <= toBeat) return count;
        count += Within(h, from[size_t(i)], to[size_t(i)], pixels2);
    }
    return count;
}

int HomographyFit::Fit(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to, const Options& options,
                       cv::Matx33d& h, std::vector<uint8_t>& inliers) {
    const int n = int(std::min(from.size(), to.size()));
    inliers.assign(size_t(n), 0);
    if (n < 4) return 0;
    from_ = &from;
    to_ = &to;
    const double pixels2 = options.pixels * options.pixels;
    // A fixed seed: the same pairs give the same answer.
    cv::RNG rng(0x484f4d4fu);
    int best = 3, wanted = std::max(1, options.maxHypotheses);
    cv::Matx33d bestH;
    cv::Point2f a[4], b[4];
    for (int made = 0; made < wanted; ++made) {
        bool drawn = false;
        cv::Matx33d fromSquare, toSquare;
        for (int tries = 0; tries < kSampleTries && !drawn; ++tries) {
            int pick[4];
            for (int k = 0; k < 4; ++k) {
                do pick[k] = int(rng.uniform(0, n));
                while (std::find(pick, pick + k, pick[k]) != pick + k);
                a[k] = from[size_t(pick[k])];
                b[k] = to[size_t(pick[k])];
            }
            drawn = Consistent(a, b) && SquareTo(a, fromSquare) && SquareTo(b, toSquare);
        }
        if (!drawn) break;
        const cv::Matx33d candidate = toSquare * fromSquare.inv();
        const int count = Score(candidate, pixels2, best);
        if (count > best) {
            best = count;
            bestH = candidate;
            wanted = HypothesesNeeded(options.confidence, double(n - count) / n, wanted);
        }
    }
    if (best < 4) return 0;

    // The best hypothesis's inliers, then one least-squares fit over them all, refined.
    keptFrom_.clear();
    keptTo_.clear();
    for (int i = 0; i < n; ++i) {
        if (!Within(bestH, from[size_t(i)], to[size_t(i)], pixels2)) continue;
        inliers[size_t(i)] = 1;
        keptFrom_.push_back(from[size_t(i)]);
        keptTo_.push_back(to[size_t(i)]);
    }
    h = std::abs(bestH(2, 2)) > 1e-12 ? bestH * (1.0 / bestH(2, 2)) : bestH;
    if (keptFrom_.size() > 4) {
        const cv::Mat refined = cv::findHomography(keptFrom_, keptTo_, 0);
        if (!refined.empty()) h = cv::Matx33d(refined);
    }
    return int(keptFrom_.size());
}

}  // namespace lp::vision

#include "platform/ar/vision/page_likeness.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace lp::vision {

// A page repeats a pattern when most of its features have a twin elsewhere on it (a picture
// drawn twice has a few); the shift between twins that comes up most is the pattern's step.
void FindRepeat(const TargetRecord& t, PageRating& rating) {
    if (t.descriptors.rows < 30) return;
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    std::vector<std::vector<cv::DMatch>> near;
    // A point's own copies (from the tilted views the data is built with) come first.
    matcher.knnMatch(t.descriptors, t.descriptors, near, 12);
    const double apart = 0.05 * std::max(t.imageWidth, t.imageHeight);
    const double stepX = 0.02 * t.imageWidth, stepY = 0.02 * t.imageHeight;
    std::map<std::pair<int, int>, int> shifts;
    int twinned = 0;
    for (const auto& list : near) {
        bool twin = false;
        for (const cv::DMatch& m : list) {
            cv::Point2f d = t.keypoints[size_t(m.trainIdx)].pt - t.keypoints[size_t(m.queryIdx)].pt;
            if (m.distance > 40 || cv::norm(d) < apart) continue;
            twin = true;
            if (d.x < 0 || (d.x == 0 && d.y < 0)) d = -d;  // a shift and its reverse are one step
            ++shifts[{int(std::lround(d.x / stepX)), int(std::lround(d.y / stepY))}];
        }
        twinned += twin;
    }
    if (twinned < 0.5 * t.descriptors.rows || shifts.empty()) return;
    const auto step = std::max_element(shifts.begin(), shifts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    rating.repeats = true;
    rating.repeatShare = double(twinned) / t.descriptors.rows;
    rating.repeatShiftX = step->first.first * 0.02;
    rating.repeatShiftY = step->first.second * 0.02;
}

// The textured cells of a grid over `a` whose pixels correlate with `b`'s there.
std::optional<LookAlikePages> AgreeingArea(const cv::Mat& a, const cv::Mat& b, const cv::Matx33d& aToB, size_t first,
                                           size_t second) {
    cv::Mat grayA, grayB, laid;
    cv::cvtColor(a, grayA, cv::COLOR_BGR2GRAY);
    cv::cvtColor(b, grayB, cv::COLOR_BGR2GRAY);
    // b drawn over a's pixels: b's point aToB · p at a's p.
    cv::warpPerspective(grayB, laid, cv::Mat(aToB), grayA.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT);
    constexpr int kCells = 8;
    const int rows = std::max(1, int(std::lround(kCells * double(a.rows) / a.cols)));
    LookAlikePages pair{first, second, 0, {1, 1, 0, 0}, {}};
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < kCells; ++cx) {
            const cv::Rect cell(cx * a.cols / kCells, cy * a.rows / rows, a.cols / kCells, a.rows / rows);
            cv::Scalar meanA, sdA, meanB, sdB;
            cv::meanStdDev(grayA(cell), meanA, sdA);
            cv::meanStdDev(laid(cell), meanB, sdB);
            if (sdA[0] < 8 || sdB[0] < 8) continue;
            cv::Mat ncc;
            cv::matchTemplate(laid(cell), grayA(cell), ncc, cv::TM_CCOEFF_NORMED);
            if (ncc.at<float>(0, 0) < 0.7f) continue;
            ++pair.agreeingCells;
            pair.inFirst.left = std::min(pair.inFirst.left, double(cx) / kCells);
            pair.inFirst.right = std::max(pair.inFirst.right, double(cx + 1) / kCells);
            pair.inFirst.top = std::min(pair.inFirst.top, double(cy) / rows);
            pair.inFirst.bottom = std::max(pair.inFirst.bottom, double(cy + 1) / rows);
        }
    if (pair.agreeingCells == 0) return std::nullopt;
    // The same area in b's fractions, through the homography (a's corners of it).
    std::vector<cv::Point2d> corners{{pair.inFirst.left * a.cols, pair.inFirst.top * a.rows},
                                     {pair.inFirst.right * a.cols, pair.inFirst.bottom * a.rows}}, inB;
    cv::perspectiveTransform(corners, inB, cv::Mat(aToB));
    pair.inSecond = {std::clamp(std::min(inB[0].x, inB[1].x) / b.cols, 0.0, 1.0), std::clamp(std::min(inB[0].y, inB[1].y) / b.rows, 0.0, 1.0),
                     std::clamp(std::max(inB[0].x, inB[1].x) / b.cols, 0.0, 1.0), std::clamp(std::max(inB[0].y, inB[1].y) / b.rows, 0.0, 1.0)};
    return pair;
}

}  // namespace lp::vision

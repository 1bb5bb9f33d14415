/*
 * Each pair of keypoints predicts the page's centre in the frame, which is packed with the turn
 * and scale into integer bin keys. Sorting puts equal keys side by side, so the longest run is the
 * largest cluster, and the hull of its page keypoints gives the spread. Calls share the key, point
 * and hull buffers, so one object cannot serve two threads at once.
 */
#include "platform/ar/vision/pose_votes.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace lp::vision {
namespace {

// Bins wide enough for a tilted page: its features turn and shrink unevenly across it.
constexpr double kAngleBin = 30;     // degrees
constexpr double kScaleBin = 1;      // in log2 of the size ratio: a factor of two
constexpr double kLocationBin = 0.25;  // of the page's longer side, at the bin's scale
constexpr int kAngleBins = int(360 / kAngleBin);

// Each coordinate in 16 bits, the angle in 8.
uint64_t Key(int angle, int scale, int x, int y) {
    // The unsigned casts keep a negative scale or position from spreading its sign bits over the
    // fields above it.
    return (uint64_t(uint8_t(angle)) << 48) | (uint64_t(uint16_t(scale)) << 32) | (uint64_t(uint16_t(x)) << 16) |
           uint64_t(uint16_t(y));
}

}  // namespace

PoseCluster PoseVotes::Largest(const std::vector<cv::KeyPoint>& frame, const TargetRecord& page,
                               std::span<const VotePair> pairs, std::vector<VotePair>* agreeing) {
    PoseCluster best;
    if (agreeing) agreeing->clear();
    if (pairs.empty() || page.imageWidth <= 0 || page.imageHeight <= 0) return best;
    const cv::Point2f centre(0.5f * float(page.imageWidth), 0.5f * float(page.imageHeight));
    const double side = std::max(page.imageWidth, page.imageHeight);
    keys_.clear();
    for (size_t i = 0; i < pairs.size(); ++i) {
        const cv::KeyPoint& f = frame[size_t(pairs[i].frame)];
        const cv::KeyPoint& p = page.keypoints[size_t(pairs[i].page)];
        if (!(f.size > 0) || !(p.size > 0)) continue;
        double turn = f.angle - p.angle;
        // Brings the difference into one full turn: a frame angle of 10 and a page angle of 350
        // give -340, which becomes 20.
        turn -= 360 * std::floor(turn / 360);
        const double scale = double(f.size) / p.size;
        const double rad = turn * CV_PI / 180, c = std::cos(rad), s = std::sin(rad);
        const double dx = centre.x - p.pt.x, dy = centre.y - p.pt.y;
        const double cx = f.pt.x + scale * (c * dx - s * dy), cy = f.pt.y + scale * (s * dx + c * dy);
        // Taking off half a bin makes the floor and its successor the two bins with the nearest
        // middles: 20 degrees gives 0.17, so bins 0 and 1, centred on 15 and 45.
        const double a = turn / kAngleBin - 0.5, u = std::log2(scale) / kScaleBin - 0.5;
        const int a0 = int(std::floor(a)), u0 = int(std::floor(u));
        for (int da = 0; da < 2; ++da)
            for (int du = 0; du < 2; ++du) {
                const int angleBin = ((a0 + da) % kAngleBins + kAngleBins) % kAngleBins, scaleBin = u0 + du;
                // Sized by the bin's scale, not the vote's own, so that votes sharing a key share
                // one grid: a 400 pixel side gives 100 pixels in scale bin 0 and 200 in bin 1.
                const double width = kLocationBin * side * std::exp2(scaleBin * kScaleBin);
                const double x = cx / width - 0.5, y = cy / width - 0.5;
                const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
                for (int dx2 = 0; dx2 < 2; ++dx2)
                    for (int dy2 = 0; dy2 < 2; ++dy2)
                        keys_.emplace_back(Key(angleBin, scaleBin, x0 + dx2, y0 + dy2), int(i));
            }
    }
    std::sort(keys_.begin(), keys_.end());
    size_t bestStart = 0, bestEnd = 0;
    for (size_t start = 0; start < keys_.size();) {
        size_t end = start + 1;
        while (end < keys_.size() && keys_[end].first == keys_[start].first) ++end;
        // The 16 keys of one pair all differ, so a run's length counts each pair once; on a tie
        // the lowest key wins.
        if (end - start > bestEnd - bestStart) {
            bestStart = start;
            bestEnd = end;
        }
        start = end;
    }
    best.votes = int(bestEnd - bestStart);
    points_.clear();
    for (size_t k = bestStart; k < bestEnd; ++k) {
        const VotePair& pair = pairs[size_t(keys_[k].second)];
        points_.push_back(page.keypoints[size_t(pair.page)].pt);
        if (agreeing) agreeing->push_back(pair);
    }
    if (points_.size() >= 3) {
        cv::convexHull(points_, hull_);
        best.spread = cv::contourArea(hull_) / (double(page.imageWidth) * page.imageHeight);
    }
    return best;
}

}  // namespace lp::vision

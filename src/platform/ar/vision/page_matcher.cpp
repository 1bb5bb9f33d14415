#include "platform/ar/vision/page_matcher.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "platform/ar/vision/descriptor_index.h"
#include "platform/ar/vision/page_geometry.h"

// The blind match is a tight loop of bit counts; on x86 the hardware count is worth it.
#if defined(__x86_64__) && defined(__GNUC__)
#define LP_POPCOUNT_TARGET __attribute__((target("popcnt")))
#else
#define LP_POPCOUNT_TARGET
#endif

namespace lp::vision {
namespace {

// Page features closer than this (in page widths/heights) are one point seen twice: the
// page's tilted views repeat its points, and they must not fail each other's ratio test.
constexpr float kSamePoint = 0.02f;

struct Words {
    uint64_t w[4];
};

Words Load(const uint8_t* p) {
    Words out;
    std::memcpy(out.w, p, sizeof(out.w));
    return out;
}

LP_POPCOUNT_TARGET void NearestTwo(const Words& q, const uint8_t* page, int count, const cv::KeyPoint* kps,
                                   float nearX, float nearY, int& best, int& bestIndex, int& second) {
    best = second = 256;
    bestIndex = -1;
    for (int j = 0; j < count; ++j) {
        Words p;
        std::memcpy(p.w, page + size_t(j) * 32, sizeof(p.w));
        const int d = std::popcount(q.w[0] ^ p.w[0]) + std::popcount(q.w[1] ^ p.w[1]) + std::popcount(q.w[2] ^ p.w[2]) +
                      std::popcount(q.w[3] ^ p.w[3]);
        if (d >= second) continue;
        // Rare: only a candidate for the nearest two pays for the position check.
        const bool elsewhere = bestIndex < 0 || std::abs(kps[size_t(j)].pt.x - kps[size_t(bestIndex)].pt.x) > nearX ||
                               std::abs(kps[size_t(j)].pt.y - kps[size_t(bestIndex)].pt.y) > nearY;
        if (d < best) {
            if (elsewhere) second = best;
            best = d;
            bestIndex = j;
        } else if (elsewhere) {
            second = d;
        }
    }
}

}  // namespace

void PageMatcher::SetFrame(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors, cv::Size frame) {
    keypoints_ = &keypoints;
    descriptors_ = descriptors;
    frame_ = frame;
    binCols_ = std::max(1, (frame.width + kBin - 1) / kBin);
    binRows_ = std::max(1, (frame.height + kBin - 1) / kBin);
    binStart_.assign(size_t(binCols_ * binRows_ + 1), 0);
    auto binOf = [&](const cv::KeyPoint& k) {
        const int bx = std::clamp(int(k.pt.x) / kBin, 0, binCols_ - 1), by = std::clamp(int(k.pt.y) / kBin, 0, binRows_ - 1);
        return by * binCols_ + bx;
    };
    for (const cv::KeyPoint& k : keypoints) ++binStart_[size_t(binOf(k) + 1)];
    for (size_t i = 1; i < binStart_.size(); ++i) binStart_[i] += binStart_[i - 1];
    fill_.assign(binStart_.begin(), binStart_.end() - 1);
    binned_.resize(keypoints.size());
    for (size_t i = 0; i < keypoints.size(); ++i) binned_[size_t(fill_[size_t(binOf(keypoints[i]))]++)] = int(i);
}

int PageMatcher::MatchAll(const TargetRecord& target, cv::Range rows, float ratio, int maxDistance,
                          std::vector<cv::Point2f>& pagePoints, std::vector<cv::Point2f>& framePoints) const {
    pagePoints.clear();
    framePoints.clear();
    rows &= cv::Range(0, target.descriptors.rows);
    if (!keypoints_ || rows.empty()) return 0;
    const float nearX = kSamePoint * float(target.imageWidth), nearY = kSamePoint * float(target.imageHeight);
    const cv::KeyPoint* kps = target.keypoints.data() + rows.start;
    for (int i = 0; i < descriptors_.rows; ++i) {
        int best, bestIndex, second;
        NearestTwo(Load(descriptors_.ptr(i)), target.descriptors.ptr(rows.start), rows.size(), kps, nearX, nearY, best,
                   bestIndex, second);
        if (bestIndex < 0 || best > maxDistance || best >= ratio * second) continue;
        pagePoints.push_back(kps[bestIndex].pt);
        framePoints.push_back((*keypoints_)[size_t(i)].pt);
    }
    return int(pagePoints.size());
}

int PageMatcher::MatchNear(const TargetRecord& target, cv::Range rows, const cv::Matx33d& pageToFrame, float radius,
                           int maxDistance, std::vector<cv::Point2f>& pagePoints, std::vector<cv::Point2f>& framePoints) const {
    pagePoints.clear();
    framePoints.clear();
    rows &= cv::Range(0, int(target.keypoints.size()));
    if (!keypoints_ || rows.empty()) return 0;
    const float r2 = radius * radius;
    const cv::Rect2f bounds(0, 0, float(frame_.width) - 0.01f, float(frame_.height) - 0.01f);
    for (size_t j = size_t(rows.start); j < size_t(rows.end); ++j) {
        const cv::Point2f page = target.keypoints[j].pt;
        cv::Point2f p;
        if (!SeenAt(pageToFrame, page, bounds, p)) continue;
        const int bx0 = std::max(0, int((p.x - radius) / kBin)), bx1 = std::min(binCols_ - 1, int((p.x + radius) / kBin));
        const int by0 = std::max(0, int((p.y - radius) / kBin)), by1 = std::min(binRows_ - 1, int((p.y + radius) / kBin));
        const uint8_t* want = target.descriptors.ptr(int(j));
        int best = maxDistance + 1, bestIndex = -1;
        for (int by = by0; by <= by1; ++by)
            for (int bx = bx0; bx <= bx1; ++bx) {
                const int bin = by * binCols_ + bx;
                for (int k = binStart_[size_t(bin)]; k < binStart_[size_t(bin + 1)]; ++k) {
                    const int i = binned_[size_t(k)];
                    const cv::Point2f d = (*keypoints_)[size_t(i)].pt - p;
                    if (d.x * d.x + d.y * d.y > r2) continue;
                    const int distance = DescriptorIndex::Distance(want, descriptors_.ptr(i));
                    if (distance < best) {
                        best = distance;
                        bestIndex = i;
                    }
                }
            }
        if (bestIndex < 0) continue;
        pagePoints.push_back(page);
        framePoints.push_back((*keypoints_)[size_t(bestIndex)].pt);
    }
    return int(pagePoints.size());
}

}  // namespace lp::vision

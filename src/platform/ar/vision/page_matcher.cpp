/*
 * Pairs a camera frame's features with a page's by counting the bits that differ between 256-bit
 * descriptors. SetFrame comes first: it keeps the frame's features and sorts their indices into
 * square bins. MatchAll needs no pose: it lays the page's rows out in blocks, scans them for each
 * frame feature with the widest scan the processor has, and applies a ratio test against the
 * nearest feature elsewhere on the page. MatchNear takes a homography instead and, for each page
 * point that lands in the frame, searches only the bins around it. Both fill parallel lists of
 * page and frame points.
 */
#include "platform/ar/vision/page_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "platform/ar/vision/descriptor_index.h"
#include "platform/ar/vision/page_geometry.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LP_VECTOR_MATCH 1
#define LP_POPCOUNT_TARGET __attribute__((target("popcnt")))
#else
#define LP_POPCOUNT_TARGET
#endif

namespace lp::vision {
namespace {

// Page features closer than this (in page widths/heights) are one point seen twice: the
// page's tilted views repeat its points, and they must not fail each other's ratio test.
constexpr float kSamePoint = 0.02f;

using Query = std::array<uint64_t, 4>;

// The nearest page feature so far, and the nearest elsewhere on the page.
struct NearestTwo {
    // No two 256-bit descriptors differ by more than 256, so a feature that far off is never taken
    // and bestIndex stays -1. With nothing found elsewhere, second stays 256: at a ratio of 0.8
    // the best must then be under 204.8.
    int best = 256, bestIndex = -1, second = 256;
    const cv::KeyPoint* kps;  // the keypoints of the page features scanned, in their order
    float nearX, nearY;

    // Rare: only a candidate for the nearest two pays for the position check.
    void Offer(int d, int j) {
        // second is never below best, so this one test drops whatever can change neither. Ties
        // still count: with best 40, another 40 elsewhere makes second 40, and a ratio up to 1
        // then turns the match down as ambiguous.
        if (d >= second) return;
        const cv::KeyPoint* k = kps;
        const bool elsewhere = bestIndex < 0 || std::abs(k[size_t(j)].pt.x - k[size_t(bestIndex)].pt.x) > nearX ||
                               std::abs(k[size_t(j)].pt.y - k[size_t(bestIndex)].pt.y) > nearY;
        if (d < best) {
            // The old best becomes the runner-up only if it is a different point. Distance 40,
            // then 30 at the same point, leaves 30 against 256, not 30 against 40.
            if (elsewhere) second = best;
            best = d;
            bestIndex = j;
        } else if (elsewhere) {
            second = d;
        }
    }
};

// The page's descriptors are held in blocks of kLanes, word by word (all first words, then all
// second words, ...): the layout vector registers count bits in.
constexpr int kLanes = 8;
constexpr size_t kBlockWords = 4 * kLanes;

LP_POPCOUNT_TARGET void ScanPlain(const Query& q, const uint64_t* blocks, int count, NearestTwo& near) {
    for (int j = 0; j < count; ++j) {
        // Feature 10 is lane 2 of block 1, so its first word is at 32 + 2 = 34 and the others
        // follow kLanes apart, at 42, 50 and 58.
        const uint64_t* b = blocks + size_t(j / kLanes) * kBlockWords + size_t(j % kLanes);
        const int d = std::popcount(q[0] ^ b[0]) + std::popcount(q[1] ^ b[kLanes]) + std::popcount(q[2] ^ b[2 * kLanes]) +
                      std::popcount(q[3] ^ b[3 * kLanes]);
        near.Offer(d, j);
    }
}

#ifdef LP_VECTOR_MATCH
// Eight distances a step by the vector bit count.
__attribute__((target("avx512f,avx512vpopcntdq"))) void ScanAvx512(const Query& q, const uint64_t* blocks, int count,
                                                                   NearestTwo& near) {
    const __m512i q0 = _mm512_set1_epi64(int64_t(q[0])), q1 = _mm512_set1_epi64(int64_t(q[1]));
    const __m512i q2 = _mm512_set1_epi64(int64_t(q[2])), q3 = _mm512_set1_epi64(int64_t(q[3]));
    alignas(64) uint64_t d[kLanes];
    for (int first = 0; first < count; first += kLanes, blocks += kBlockWords) {
        const __m512i sum = _mm512_add_epi64(
            _mm512_add_epi64(_mm512_popcnt_epi64(_mm512_xor_si512(q0, _mm512_loadu_si512(blocks))),
                             _mm512_popcnt_epi64(_mm512_xor_si512(q1, _mm512_loadu_si512(blocks + kLanes)))),
            _mm512_add_epi64(_mm512_popcnt_epi64(_mm512_xor_si512(q2, _mm512_loadu_si512(blocks + 2 * kLanes))),
                             _mm512_popcnt_epi64(_mm512_xor_si512(q3, _mm512_loadu_si512(blocks + 3 * kLanes)))));
        const int valid = std::min(kLanes, count - first);
        // The last block may be part filled: with 10 features the second step has valid = 2 and
        // mask 0b11, which keeps the zero padding from being offered. second may fall while these
        // lanes are offered; Offer checks it again.
        __mmask8 closer = _mm512_cmplt_epu64_mask(sum, _mm512_set1_epi64(near.second)) & __mmask8((1u << valid) - 1);
        if (!closer) continue;
        _mm512_store_si512(d, sum);
        // Lowest lane first, the order ScanPlain uses. Offer's outcome depends on order when
        // distances tie, so each scan has to keep it to give the same matches.
        for (; closer; closer &= __mmask8(closer - 1)) {
            const int lane = __builtin_ctz(closer);
            near.Offer(int(d[lane]), first + lane);
        }
    }
}

// Four distances a step, counting bits a nibble at a time by table.
__attribute__((target("avx2"))) void ScanAvx2(const Query& q, const uint64_t* blocks, int count, NearestTwo& near) {
    // The byte shuffle looks up within each 128-bit half on its own, so the 16 counts stand here
    // twice.
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2,
                                           3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0f), zero = _mm256_setzero_si256();
    const __m256i qs[4] = {_mm256_set1_epi64x(int64_t(q[0])), _mm256_set1_epi64x(int64_t(q[1])),
                           _mm256_set1_epi64x(int64_t(q[2])), _mm256_set1_epi64x(int64_t(q[3]))};
    alignas(32) uint64_t d[4];
    for (int first = 0; first < count; first += 4) {
        const uint64_t* b = blocks + size_t(first / kLanes) * kBlockWords + size_t(first % kLanes);
        __m256i bytes = zero;
        for (int w = 0; w < 4; ++w) {
            const __m256i x = _mm256_xor_si256(qs[w], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + w * kLanes)));
            // The 16-bit shift drags in bits from the neighbouring byte, and the mask drops them.
            // A byte gains at most 8 per word, 32 after all four, so it can't overflow.
            bytes = _mm256_add_epi8(bytes, _mm256_add_epi8(_mm256_shuffle_epi8(table, _mm256_and_si256(x, low)),
                                                           _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(x, 4), low))));
        }
        const __m256i sum = _mm256_sad_epu8(bytes, zero);
        const int valid = std::min(4, count - first);
        int closer = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(near.second), sum))) &
                     ((1 << valid) - 1);
        if (!closer) continue;
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), sum);
        for (; closer; closer &= closer - 1) {
            const int lane = __builtin_ctz(unsigned(closer));
            near.Offer(int(d[lane]), first + lane);
        }
    }
}
#endif

using Scan = void (*)(const Query&, const uint64_t*, int, NearestTwo&);

// The widest the processor has, chosen once.
Scan ChooseScan() {
#ifdef LP_VECTOR_MATCH
    __builtin_cpu_init();
    // avx512f alone doesn't bring the vector bit count, so both are asked for.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq")) return ScanAvx512;
    if (__builtin_cpu_supports("avx2")) return ScanAvx2;
#endif
    return ScanPlain;
}

}  // namespace

void PageMatcher::SetFrame(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors, cv::Size frame) {
    // A pointer, not a copy: the caller's vector must stay alive and unchanged while matching goes
    // on. Descriptor row i must belong to keypoint i, since both matchers use one index for the
    // two.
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
    // A counting sort: counts go one place up, so the running sums become each bin's start. Counts
    // 2, 0, 3 give starts 0, 2, 2, 5, and bin 2 holds slots 2 to 4.
    for (const cv::KeyPoint& k : keypoints) ++binStart_[size_t(binOf(k) + 1)];
    for (size_t i = 1; i < binStart_.size(); ++i) binStart_[i] += binStart_[i - 1];
    fill_.assign(binStart_.begin(), binStart_.end() - 1);
    binned_.resize(keypoints.size());
    for (size_t i = 0; i < keypoints.size(); ++i) binned_[size_t(fill_[size_t(binOf(keypoints[i]))]++)] = int(i);
}

int PageMatcher::MatchAll(const TargetRecord& target, cv::Range rows, float ratio, int maxDistance,
                          std::vector<cv::Point2f>& pagePoints, std::vector<cv::Point2f>& framePoints) {
    pagePoints.clear();
    framePoints.clear();
    rows &= cv::Range(0, std::min(target.descriptors.rows, int(target.keypoints.size())));
    if (!keypoints_ || rows.empty()) return 0;
    static const Scan scan = ChooseScan();
    const int count = rows.size();
    // Rounded up to whole blocks, since the vector scans load full registers: 10 features take 2
    // blocks, 64 words.
    pageWords_.assign(size_t((count + kLanes - 1) / kLanes) * kBlockWords, 0);
    for (int j = 0; j < count; ++j) {
        uint64_t words[4];
        std::memcpy(words, target.descriptors.ptr(rows.start + j), sizeof(words));
        uint64_t* b = pageWords_.data() + size_t(j / kLanes) * kBlockWords + size_t(j % kLanes);
        for (int w = 0; w < 4; ++w) b[w * kLanes] = words[w];
    }
    const float nearX = kSamePoint * float(target.imageWidth), nearY = kSamePoint * float(target.imageHeight);
    for (int i = 0; i < descriptors_.rows; ++i) {
        Query q;
        std::memcpy(q.data(), descriptors_.ptr(i), sizeof(q));
        // The scan counts from rows.start, so the keypoints are shifted to match: with a start of
        // 100, bestIndex 3 is keypoint 103.
        NearestTwo near{.kps = target.keypoints.data() + rows.start, .nearX = nearX, .nearY = nearY};
        scan(q, pageWords_.data(), count, near);
        if (near.bestIndex < 0 || near.best > maxDistance || near.best >= ratio * near.second) continue;
        pagePoints.push_back(near.kps[near.bestIndex].pt);
        framePoints.push_back((*keypoints_)[size_t(i)].pt);
    }
    return int(pagePoints.size());
}

int PageMatcher::MatchNear(const TargetRecord& target, cv::Range rows, const cv::Matx33d& pageToFrame, float radius,
                           int maxDistance, std::vector<cv::Point2f>& pagePoints,
                           std::vector<cv::Point2f>& framePoints) const {
    pagePoints.clear();
    framePoints.clear();
    rows &= cv::Range(0, int(target.keypoints.size()));
    if (!keypoints_ || rows.empty()) return 0;
    const float r2 = radius * radius;
    // SeenAt accepts points on the bounds, so the small margin keeps them short of the frame's far
    // edges: 639.99 for a width of 640.
    const cv::Rect2f bounds(0, 0, float(frame_.width) - 0.01f, float(frame_.height) - 0.01f);
    for (size_t j = size_t(rows.start); j < size_t(rows.end); ++j) {
        const cv::Point2f page = target.keypoints[j].pt;
        cv::Point2f p;
        if (!SeenAt(pageToFrame, page, bounds, p)) continue;
        const int bx0 = std::max(0, int((p.x - radius) / kBin)), bx1 = std::min(binCols_ - 1, int((p.x + radius) / kBin));
        const int by0 = std::max(0, int((p.y - radius) / kBin)), by1 = std::min(binRows_ - 1, int((p.y + radius) / kBin));
        const uint8_t* want = target.descriptors.ptr(int(j));
        // One above the limit, so that the strict comparison below still accepts a distance of
        // exactly maxDistance.
        int best = maxDistance + 1, bestIndex = -1;
        for (int by = by0; by <= by1; ++by)
            for (int bx = bx0; bx <= bx1; ++bx) {
                const int bin = by * binCols_ + bx;
                for (int k = binStart_[size_t(bin)]; k < binStart_[size_t(bin + 1)]; ++k) {
                    const int i = binned_[size_t(k)];
                    const cv::Point2f d = (*keypoints_)[size_t(i)].pt - p;
                    // The bins cover a square or more; this cuts it to the circle.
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

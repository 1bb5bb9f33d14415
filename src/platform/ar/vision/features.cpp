/*
 * Detects more ORB keypoints than wanted, thins them to the budget across a grid, and computes
 * descriptors only for those kept. Extract drives this, and Spread does the thinning in place. The
 * scratch vectors and the detector's threshold are state shared between calls, so one extractor
 * must not run two Extract calls at once.
 */
#include "platform/ar/vision/features.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lp::vision {

FeatureExtractor::FeatureExtractor(const FeatureOptions& options) : options_(options) {
    // The surplus gives Spread something to choose from: 1000 features at an oversample of 2 ask
    // for 2000.
    const int asked = std::max(1, static_cast<int>(std::lround(options_.maxFeatures * options_.oversample)));
    orb_ = cv::ORB::create(asked, options_.scaleFactor, options_.levels, kPatchSize, 0, 2, cv::ORB::HARRIS_SCORE,
                           kPatchSize, options_.fastThreshold);
}

void FeatureExtractor::Extract(const cv::Mat& gray, std::vector<cv::KeyPoint>& keypoints, cv::Mat& descriptors,
                               const cv::Mat& mask) {
    keypoints.clear();
    if (gray.empty()) {
        descriptors.release();
        return;
    }
    orb_->detect(gray, candidates_, mask);
    if (options_.sparseFastThreshold > 0 && static_cast<int>(candidates_.size()) < options_.maxFeatures) {
        orb_->setFastThreshold(options_.sparseFastThreshold);
        orb_->detect(gray, candidates_, mask);
        // Put back so that the next picture starts at the normal threshold again.
        orb_->setFastThreshold(options_.fastThreshold);
    }
    Spread(gray.size(), candidates_);
    keypoints.swap(candidates_);
    // Keypoints go in by reference because ORB may drop some, which keeps them in step with the
    // descriptor rows.
    orb_->compute(gray, keypoints, descriptors);
}

// Each grid cell first takes its share of the strongest keypoints; what is left of the
// budget goes to the strongest of the rest, wherever they are.
void FeatureExtractor::Spread(const cv::Size& size, std::vector<cv::KeyPoint>& keypoints) {
    const int budget = options_.maxFeatures;
    if (static_cast<int>(keypoints.size()) <= budget) return;
    const int cols = std::max(1, options_.gridColumns), rows = std::max(1, options_.gridRows);
    // Rounded up: 1000 over 8 by 6 cells gives 21 each, 1008 in all, so the loop below must also
    // stop at the budget.
    const int quota = (budget + cols * rows - 1) / (cols * rows);

    order_.resize(keypoints.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::sort(order_.begin(), order_.end(),
              [&](int a, int b) { return keypoints[a].response > keypoints[b].response; });
    cellCount_.assign(static_cast<size_t>(cols * rows), 0);
    taken_.assign(keypoints.size(), 0);

    int kept = 0;
    const float cellW = static_cast<float>(size.width) / cols, cellH = static_cast<float>(size.height) / rows;
    for (int i : order_) {
        const int cx = std::clamp(static_cast<int>(keypoints[i].pt.x / cellW), 0, cols - 1);
        const int cy = std::clamp(static_cast<int>(keypoints[i].pt.y / cellH), 0, rows - 1);
        int& count = cellCount_[static_cast<size_t>(cy * cols + cx)];
        if (count >= quota) continue;
        ++count;
        taken_[static_cast<size_t>(i)] = 1;
        if (++kept == budget) break;
    }
    for (size_t k = 0; k < order_.size() && kept < budget; ++k) {
        auto& t = taken_[static_cast<size_t>(order_[k])];
        if (!t) {
            t = 1;
            ++kept;
        }
    }
    // Compacts in place, keeping the detector's order rather than strength order; out never passes
    // i, so no unread keypoint is overwritten.
    size_t out = 0;
    for (size_t i = 0; i < keypoints.size(); ++i)
        if (taken_[i]) keypoints[out++] = keypoints[i];
    keypoints.resize(out);
}

}  // namespace lp::vision

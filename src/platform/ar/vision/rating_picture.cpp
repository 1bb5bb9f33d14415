/*
 * Builds one tall picture from top to bottom: the page scaled to a fixed width, a caption band,
 * then thumbnails three to a row. Features are first counted into a coarse grid so that empty
 * cells can be tinted, and the circles go on after the tint so that they keep their colours.
 */
#include "platform/ar/vision/rating_picture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lp::vision {

cv::Mat DrawRatingPicture(const cv::Mat& page, const TargetRecord& t, const PageRating& rating, const std::vector<cv::Mat>& misses) {
    constexpr int kWidth = 480, kThumbW = 160, kThumbH = 120, kCells = 10;
    const double scale = double(kWidth) / page.cols;
    const int height = std::max(1, int(std::lround(page.rows * scale)));
    cv::Mat drawn;
    cv::resize(page, drawn, {kWidth, height}, 0, 0, cv::INTER_AREA);
    // Rows follow the page's shape to keep the cells about square: a page drawn 480x640 gets 13
    // rows for its 10 columns.
    const int rows = std::max(1, int(std::lround(kCells * double(height) / kWidth)));
    std::vector<int> held(size_t(kCells * rows), 0);
    for (const cv::KeyPoint& k : t.keypoints) {
        // A keypoint on the far edge would fall just outside the grid; the clamp counts it in the
        // last cell.
        const int cx = std::clamp(int(k.pt.x * kCells / t.imageWidth), 0, kCells - 1);
        const int cy = std::clamp(int(k.pt.y * rows / t.imageHeight), 0, rows - 1);
        ++held[size_t(cy * kCells + cx)];
    }
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < kCells; ++cx) {
            if (held[size_t(cy * kCells + cx)]) continue;
            const cv::Rect cell(cx * kWidth / kCells, cy * height / rows, kWidth / kCells, height / rows);
            cv::Mat area = drawn(cell & cv::Rect(0, 0, kWidth, height));
            // The area shares its pixels with the drawn page, so the blend changes the page in
            // place.
            cv::addWeighted(area, 0.6, cv::Mat(area.size(), area.type(), cv::Scalar(40, 40, 230)), 0.4, 0, area);
        }
    for (const cv::KeyPoint& k : t.keypoints)
        cv::circle(drawn, k.pt * scale, 2, IsShared(k) ? cv::Scalar(150, 150, 150) : cv::Scalar(40, 200, 40), 1, cv::LINE_AA);
    const int perRow = kWidth / kThumbW;
    // Rounded up: four misses need two rows, and no misses leave no strip.
    const int stripRows = int((misses.size() + perRow - 1) / perRow);
    cv::Mat picture(height + 28 + stripRows * (kThumbH + 4), kWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    drawn.copyTo(picture(cv::Rect(0, 0, kWidth, height)));
    char caption[96];
    std::snprintf(caption, sizeof caption, "%.1f / 5: found in %d of %d views%s", rating.stars, rating.found, rating.views,
                  misses.empty() ? "" : "; missed:");
    cv::putText(picture, caption, {4, height + 20}, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(0, 0, 0), 1, cv::LINE_AA);
    for (size_t i = 0; i < misses.size(); ++i) {
        const cv::Rect at(int(i % perRow) * kThumbW, height + 28 + int(i / perRow) * (kThumbH + 4), kThumbW, kThumbH);
        cv::Mat thumb;
        cv::resize(misses[i], thumb, at.size(), 0, 0, cv::INTER_AREA);
        // There must be at least as many failedViews entries as misses, since both are read with
        // the same index.
        cv::putText(thumb, rating.failedViews[i], {4, 14}, cv::FONT_HERSHEY_SIMPLEX, 0.4, cv::Scalar(0, 0, 255), 1, cv::LINE_AA);
        thumb.copyTo(picture(at));
    }
    return picture;
}

}  // namespace lp::vision

#pragma once
// The picture `targets rate` draws of a page: what the author looks at to see why it rated so.
#include <opencv2/core.hpp>

#include <vector>

#include "platform/ar/vision/page_rating.h"
#include "platform/ar/vision/target_record.h"

namespace lp::vision {

// `page` (BGR) 480 wide with `t`'s features drawn (shared ones grey), the cells holding none
// shaded red, a caption, and under it `misses`, the frames of the views that missed the page,
// each labelled with its rating.failedViews entry.
cv::Mat DrawRatingPicture(const cv::Mat& page, const TargetRecord& t, const PageRating& rating, const std::vector<cv::Mat>& misses);

}  // namespace lp::vision

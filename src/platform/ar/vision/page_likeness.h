#pragma once
// A page that looks like itself elsewhere (a repeated pattern) or like another page: what the
// tracker may place wrongly or take for the wrong page.
#include <opencv2/core.hpp>

#include <cstddef>
#include <optional>

#include "platform/ar/vision/page_rating.h"
#include "platform/ar/vision/target_record.h"

namespace lp::vision {

// Sets `rating`'s repeats, repeatShare and repeatShift from the page's own features.
void FindRepeat(const TargetRecord& t, PageRating& rating);

// The part of page `a` (BGR) that shows what page `b` does where `aToB` (a's pixels to b's) lays
// it; nullopt when no part does. `first` and `second` name the pages in the answer.
std::optional<LookAlikePages> AgreeingArea(const cv::Mat& a, const cv::Mat& b, const cv::Matx33d& aToB, size_t first,
                                           size_t second);

}  // namespace lp::vision

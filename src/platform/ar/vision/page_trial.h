#pragma once
// Rating pages by trying them: the book's tracker data is built in memory, as `targets build`
// makes it, and a virtual camera views each page from a fixed, seeded set of distances, tilts,
// blurs and lights; the share of views in which the Detector finds the right page, with its
// corners near the truth, is what the stars come from. The page's own features are also
// matched against themselves (a repeated pattern makes a page match itself shifted) and
// against the other pages (look-alikes).
#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/ar/vision/page_rating.h"

namespace lp::vision {

struct TrialPage {
    std::string name;
    cv::Mat image;  // BGR
};

struct BookTrial {
    std::vector<PageRating> pages;
    std::vector<cv::Mat> pictures;  // per page: its features, the regions without any, the failed views
    std::vector<LookAlikePages> lookAlikes;
};

// Called as each page's trial starts: its index and name.
using TrialProgress = std::function<void(size_t page, const std::string& name)>;

// Throws std::invalid_argument for a picture BuildTarget refuses.
BookTrial TryPages(const std::vector<TrialPage>& pages, const PageTrialOptions& options, const TrialProgress& progress = {});

}  // namespace lp::vision

#include "platform/ar/vision/page_rivals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/ar/vision/descriptor_index.h"
#include "platform/ar/vision/homography_fit.h"

namespace lp::vision {
namespace {

// Bits within which two pages' features are the same printed thing (as MarkSharedFeatures has it).
constexpr int kSameFeature = 32;
// A feature that more pages than this have within kLikeFeature bits, or half the book or more,
// is the book's furniture, printed alike on every page (its copies differ by the paper's grain
// and print), not a picture a few pages share.
constexpr int kFewPages = 3;
constexpr int kLikeFeature = 64;
constexpr int kMinShared = 12;  // features in common, under one map, that make a rival
constexpr double kMapPixels = 6;

struct Link {
    int page;
    cv::Point2f theirs, mine;
    size_t feature;  // of this page's shared ones
    bool operator<(const Link& o) const { return page < o.page; }
};

}  // namespace

BookSharing FindSharing(const std::vector<TargetRecord>& pages, int maxRivals) {
    BookSharing book;
    book.rivals.resize(pages.size());
    book.fewShare.resize(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) book.fewShare[p].assign(pages[p].keypoints.size(), 0);
    if (pages.size() < 2) return book;

    // One index over every page's shared features, each page's kept as a record of its own.
    std::vector<TargetRecord> shared(pages.size());
    std::vector<std::vector<size_t>> keypointOf(pages.size());
    size_t total = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const TargetRecord& page = pages[p];
        TargetRecord& mine = shared[p];
        mine.name = page.name;
        mine.descriptors = cv::Mat(0, DescriptorIndex::kDescriptorBytes, CV_8U);
        const size_t rows = std::min(page.keypoints.size(), size_t(std::max(0, page.descriptors.rows)));
        for (size_t k = 0; k < rows; ++k) {
            if (!IsShared(page.keypoints[k])) continue;
            mine.keypoints.push_back(page.keypoints[k]);
            mine.descriptors.push_back(page.descriptors.row(int(k)));
            keypointOf[p].push_back(k);
        }
        total += mine.keypoints.size();
    }
    if (total == 0) return book;
    IndexOptions options;
    options.keyBits = std::clamp(int(std::ceil(std::log2(double(total)))), 12, 22);
    DescriptorIndex index(options);
    for (size_t p = 0; p < pages.size(); ++p) index.Add(int(p), shared[p]);
    index.Build();

    // Other pages a feature may be shared with, to be a few pages' only.
    const size_t few = std::min<size_t>(kFewPages, (pages.size() - 1) / 2);
    if (few == 0) return book;
    // Each page finds its own rivals, so the pages are shared out between threads.
    std::atomic<size_t> nextPage{0};
    const auto findPages = [&] {
        std::vector<DescriptorIndex::PageHit> others;  // the other pages near, each with its nearest entry
        std::vector<Link> links;
        std::vector<cv::Point2f> theirs, mine;
        std::vector<uint8_t> inliers;
        HomographyFit fit;
        for (size_t p; (p = nextPage++) < pages.size();) {
            const TargetRecord& record = shared[p];
            links.clear();
            for (size_t i = 0; i < record.keypoints.size(); ++i) {
                // The page itself is among those found: one more than the few others.
                index.PagesWithin(record.descriptors.ptr(int(i)), kLikeFeature, few + 1, others);
                others.erase(std::remove_if(others.begin(), others.end(), [&](const auto& h) { return h.page == int(p); }),
                             others.end());
                if (others.size() > few) continue;
                for (const auto& o : others) {
                    if (o.distance > kSameFeature) continue;
                    links.push_back({o.page, shared[size_t(o.page)].keypoints[size_t(index.entry(o.entry).keypoint)].pt,
                                     record.keypoints[i].pt, i});
                }
            }
            std::sort(links.begin(), links.end());
            std::vector<Rival>& found = book.rivals[p];
            for (size_t first = 0; first < links.size();) {
                size_t end = first;
                while (end < links.size() && links[end].page == links[first].page) ++end;
                if (end - first >= size_t(kMinShared)) {
                    theirs.clear();
                    mine.clear();
                    for (size_t k = first; k < end; ++k) {
                        theirs.push_back(links[k].theirs);
                        mine.push_back(links[k].mine);
                    }
                    Rival r;
                    r.page = links[first].page;
                    r.shared = fit.Fit(theirs, mine, {.pixels = kMapPixels, .maxHypotheses = 500, .confidence = 0.995},
                                       r.toPage, inliers);
                    if (r.shared >= kMinShared) {
                        found.push_back(r);
                        // What the two share votes for both.
                        for (size_t k = first; k < end; ++k) book.fewShare[p][keypointOf[p][links[k].feature]] = 1;
                    }
                }
                first = end;
            }
            std::sort(found.begin(), found.end(), [](const Rival& a, const Rival& b) { return a.shared > b.shared; });
            if (found.size() > size_t(std::max(0, maxRivals))) found.resize(size_t(std::max(0, maxRivals)));
        }
    };
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, pages.size());
    std::vector<std::jthread> workers;
    for (size_t i = 1; i < threads; ++i) workers.emplace_back(findPages);
    findPages();
    workers.clear();  // joined before `book` is handed back
    return book;
}

}  // namespace lp::vision

/*
 * Measures how long the app takes to target a page once it is in view, keeping one visit open at a
 * time and adding a sample when the target first matches. A page seen from picture 10 at 1.0 s and
 * targeted at picture 13 at 1.1 s gives 3 frames and 100 ms.
 */
#include "tools/detection_latency.h"

#include "tools/percentile.h"

namespace lp::tools {

void DetectionLatency::Observe(const std::string* inView, int64_t picture, const std::string& targeted, double time) {
    // A frame whose view is unknown changes nothing, so the visit stays open across it.
    if (!inView || picture < 0) return;
    known_ = true;
    if (*inView != page_) {
        // The old visit is settled before its fields are overwritten; a view of no page is no
        // visit.
        if (!page_.empty() && !had_) ++missed_;
        page_ = *inView;
        since_ = picture;
        sinceTime_ = time;
        had_ = false;
    }
    if (page_.empty() || had_ || targeted != page_) return;
    had_ = true;
    frames_.push_back(static_cast<double>(picture - since_));
    ms_.push_back((time - sinceTime_) * 1000);
}

// The visit still going counts as missed only once it has ended.
int DetectionLatency::missed() const { return missed_; }

double DetectionLatency::Frames(double percentile) const { return Percentile(frames_, percentile); }
double DetectionLatency::Ms(double percentile) const { return Percentile(ms_, percentile); }

nlohmann::json DetectionLatency::Report() const {
    // Null tells a camera that never knew its view from one that showed no pages.
    if (!known_) return nullptr;
    return {{"visits", found() + static_cast<size_t>(missed_)},
            {"missed", missed_},
            {"frames", {{"median", Frames(50)}, {"p95", Frames(95)}, {"max", Frames(100)}}},
            {"ms", {{"median", Ms(50)}, {"p95", Ms(95)}, {"max", Ms(100)}}}};
}

}  // namespace lp::tools

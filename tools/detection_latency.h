#pragma once
// DetectionLatency: how long a page is in view before the app has it, on a camera that knows
// what it shows (the virtual camera). A visit starts with the first picture showing a page and
// ends when the view changes; its latency runs from that picture to the first frame whose
// targeted page is the one in view. A visit that ends first is missed.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lp::tools {

class DetectionLatency {
public:
    // After each frame: the page the camera shows (null when not known, empty for none), the
    // number of its picture, the page the app targets (empty for none), and the run's time.
    void Observe(const std::string* inView, int64_t picture, const std::string& targeted, double time);

    bool known() const { return known_; }
    // Page visits the app had, and those it never had.
    size_t found() const { return frames_.size(); }
    int missed() const;
    // Percentiles (0..100) over the visits found.
    double Frames(double percentile) const;
    double Ms(double percentile) const;

    nlohmann::json Report() const;

private:
    bool known_ = false;
    std::string page_;  // in view, empty for none
    int64_t since_ = -1;
    double sinceTime_ = 0;
    bool had_ = false;  // the current visit reached the app
    int missed_ = 0;
    std::vector<double> frames_, ms_;
};

}  // namespace lp::tools

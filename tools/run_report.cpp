/*
 * Collects per-frame timings and renderer counts in vectors, one entry a frame, and boils them
 * down to percentiles for the report. A frame given to AddStep lengthens only the step times, so
 * the other vectors can be shorter, and the same index need not mean the same frame in each.
 */
#include "tools/run_report.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "tools/percentile.h"

namespace lp::tools {
namespace {

// By nearest rank, p99 is the same value as max until there are 100 frames.
template <class T>
nlohmann::json Spread(const std::vector<T>& values) {
    return {{"median", Percentile(values, 50)}, {"p99", Percentile(values, 99)}, {"max", Percentile(values, 100)}};
}

// Three decimals of a millisecond: 16.66667 becomes 16.667.
double Rounded(double ms) { return std::round(ms * 1000) / 1000; }

}  // namespace

void RunMeasurements::Reserve(size_t frames) {
    for (auto* v : {&stepMs_, &renderMs_}) v->reserve(frames);
    for (auto* v : {&drawCalls_, &triangles_, &cameras_, &textureUploads_}) v->reserve(frames);
}

void RunMeasurements::Add(double stepMs, double renderMs, const render::FrameStats& stats) {
    stepMs_.push_back(stepMs);
    renderMs_.push_back(renderMs);
    drawCalls_.push_back(stats.drawCalls);
    triangles_.push_back(stats.triangles);
    cameras_.push_back(stats.cameras);
    textureUploads_.push_back(stats.textureUploads);
}

double RunMeasurements::RenderMs(double percentile) const { return Percentile(renderMs_, percentile); }
double RunMeasurements::StepMs(double percentile) const { return Percentile(stepMs_, percentile); }
int RunMeasurements::DrawCalls(double percentile) const { return Percentile(drawCalls_, percentile); }

nlohmann::json RunMeasurements::Report() const {
    auto ms = [](const std::vector<double>& values) {
        nlohmann::json spread = Spread(values);
        for (auto& [key, value] : spread.items()) value = Rounded(value.get<double>());
        return spread;
    };
    // Uploads are given as the run's total, unlike the other counts, which get a spread.
    int uploads = 0;
    for (int n : textureUploads_) uploads += n;
    return {{"frames", frames()},
            {"renderMs", ms(renderMs_)},
            {"stepMs", ms(stepMs_)},
            {"drawCalls", Spread(drawCalls_)},
            {"triangles", Spread(triangles_)},
            {"cameras", Spread(cameras_)},
            {"textureUploads", uploads}};
}

bool WriteReport(const std::filesystem::path& file, const nlohmann::json& report, std::string* error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << report.dump(2) << "\n";
    out.close();
    // The stream is tested after close, which flushes, so this one test covers a failed open, a
    // failed write and a failed flush.
    if (out) return true;
    if (error) *error = file.string() + ": cannot write the report";
    return false;
}

}  // namespace lp::tools

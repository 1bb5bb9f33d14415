#pragma once
// What a recorded run measured frame by frame — the time to step the runtime, the time to draw
// and read back the picture, the renderer's counts — and report.json made from it.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/scene_renderer.h"

namespace lp::tools {

class RunMeasurements {
public:
    void Reserve(size_t frames);
    // Allocation-free while within the reserved frames.
    void Add(double stepMs, double renderMs, const render::FrameStats& stats);
    // A frame whose drawing is not timed: only StepMs counts it.
    void AddStep(double stepMs) { stepMs_.push_back(stepMs); }

    size_t frames() const { return stepMs_.size(); }
    // Percentiles (0..100) by nearest rank; 0 before the first frame.
    double RenderMs(double percentile) const;
    double StepMs(double percentile) const;
    int DrawCalls(double percentile) const;

    nlohmann::json Report() const;

private:
    std::vector<double> stepMs_, renderMs_;
    std::vector<int> drawCalls_, triangles_, cameras_, textureUploads_;
};

// Writes `report` to `file` (pretty-printed); false, with the reason, when it cannot.
bool WriteReport(const std::filesystem::path& file, const nlohmann::json& report, std::string* error);

}  // namespace lp::tools

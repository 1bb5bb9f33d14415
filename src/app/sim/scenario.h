#pragma once
// A scenario: content, a start scene, a fixed frame time and a list of steps — inputs to the
// running scene and expectations about it. Parsing checks the whole file up front; any problem
// is one LoadError with the file and the JSON path.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lp::sim {

enum class StepKind {
    Frames, Seconds, Call, Click, Type, Touches, Pinch, Pause, Focus, Expect,
    Track, Look, NoTrackingState, Backend,  // handled by the systems that own them
};

struct Step {
    StepKind kind;
    std::string jsonPath;  // "/steps/4", for messages
    nlohmann::json value;  // the step's own value, checked by the parser
};

// The display the scenario plays on (the runtime's default when not given).
struct ScreenSize {
    int width = 0;
    int height = 0;
    float dpi = 0;
};

struct Scenario {
    std::string file;
    std::filesystem::path content;
    std::string scene;
    double dt = 1.0 / 60.0;
    uint32_t seed = 1;
    std::vector<std::string> trace;  // extra things to show: "routines", "tweens", "directors"
    std::optional<nlohmann::json> backend;
    std::optional<nlohmann::json> camera;  // films a camera through the real tracker instead of scripting it
    std::optional<ScreenSize> screen;
    std::vector<Step> steps;
};

Scenario ParseScenario(const std::string& text, const std::string& file, const std::filesystem::path& baseDir);
Scenario ReadScenario(const std::filesystem::path& path);

const char* StepName(StepKind kind);

}  // namespace lp::sim
